#include "framework/platform/posix/RegistryHive.h"

#include "framework/platform/MachineRoot.h"

#include <filesystem>
#include <fstream>

namespace platform::hive {

namespace {

// PRETTY_NAME of os-release, its quotes and backslash escapes removed.
std::string HostProductName() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0)
                continue;
            std::string raw = line.substr(12), value;
            const char quote = !raw.empty() && (raw[0] == '"' || raw[0] == '\'') ? raw[0] : '\0';
            for (size_t i = quote ? 1 : 0; i < raw.size(); ++i) {
                if (raw[i] == quote)
                    break;
                if (raw[i] == '\\' && quote == '"' && i + 1 < raw.size())
                    ++i;
                value += raw[i];
            }
            if (!value.empty())
                return value;
        }
    }
    return "Linux";
}

} // namespace

void SeedHive(RegRoot root, pugi::xml_node top) {
    if (root != RegRoot::LocalMachine)
        return;
    const std::string machine = MachineRoot();
    // 32-bit programs read "Program Files (x86)" here: the program takes the
    // machine for 64-bit Windows by exactly that. Server kits go under
    // ProgramW6432Dir; the system-wide client library under SystemRoot.
    pugi::xml_node windows = CreateKey(top, {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion"});
    StoreValue(windows, "ProgramFilesDir", RegValue::Sz(machine + "Program Files (x86)"));
    StoreValue(windows, "ProgramW6432Dir", RegValue::Sz(machine + "opt"));
    pugi::xml_node nt = CreateKey(top, {"SOFTWARE", "Microsoft", "Windows NT", "CurrentVersion"});
    StoreValue(nt, "SystemRoot", RegValue::Sz(machine + "usr/local/lib"));
    // Windows always has its system folder; programs install into it without making it.
    std::error_code ec;
    std::filesystem::create_directories(machine + "usr/local/lib", ec);
    StoreValue(nt, "ProductName", RegValue::Sz(HostProductName()));
    // The version as Windows 10 and 11 keep it: the old text stays "6.3",
    // the real numbers are DWORDs beside it.
    StoreValue(nt, "CurrentVersion", RegValue::Sz("6.3"));
    StoreValue(nt, "CurrentMajorVersionNumber", RegValue::Dword(10));
    StoreValue(nt, "CurrentMinorVersionNumber", RegValue::Dword(0));
    StoreValue(nt, "CurrentBuildNumber", RegValue::Sz("19045"));
    CreateKey(top, {"SYSTEM", "CurrentControlSet", "Services", "SharedAccess", "Parameters", "FirewallPolicy",
                    "FirewallRules"});
}

} // namespace platform::hive
