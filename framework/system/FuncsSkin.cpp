/*
 * Decides whether the running Windows is old from the version the system reports and values of the
 * registry key kWindowsNt. RealWinMajorVersion and OldWindows are pure functions of both; the
 * wrappers read the live values, and IsOldWindows keeps its first answer in a function-local
 * static.
 */
#include "framework/system/FuncsSkin.h"

#include "framework/platform/Registry.h"

#include <charconv>

namespace {

constexpr const char* kWindowsNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The whole text as a decimal number.
std::optional<int> ToInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Rejects empty text and any trailing characters: "10" gives 10, "6a" or " 6" gives nothing.
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

int RealWinMajorVersion(const platform::OsVersion& reported, const TWinNtCurrentVersion& values) {
    // Only a reported 6.2 or 10 consults the registry values.
    if (!((reported.major == 6 && reported.minor == 2) || reported.major == 10))
        return reported.major;
    if (values.CurrentMajorVersionNumber)
        return static_cast<int>(*values.CurrentMajorVersionNumber);
    const std::string version = values.CurrentVersion.value_or(std::to_string(reported.major) + "." +
                                                               std::to_string(reported.minor));
    // CurrentVersion "6.3" gives 6; a missing one with reported 6.2 gives 6 too; text with no
    // leading number gives 2.
    return ToInt(version.substr(0, version.find('.'))).value_or(2);
}

bool OldWindows(const platform::OsVersion& reported, const TWinNtCurrentVersion& values) {
    if (reported.platform == platform::OsPlatform::Windows9x)
        return reported.minor < 91; // 95, 98 and ME alike
    if (reported.platform != platform::OsPlatform::WindowsNT)
        return false;
    if (reported.major >= 3 && reported.major <= 5)
        return true;
    if (reported.major != 6)
        return false; // 10 and anything unknown
    if (reported.minor != 2)
        return reported.minor < 4; // Vista, 7; a 6.3 that reports itself is 8.1
    // 6.2 is Windows 8 or any later Windows that reports itself so.
    if (StartsWith(values.ProductName, "Windows 8.1") || StartsWith(values.ProductName, "Windows 8"))
        return true;
    int level = reported.minor;
    switch (RealWinMajorVersion(reported, values)) {
    // A real major 6 sets level 4 and 10 sets −1, both not old; any other real major keeps level
    // 2, which counts as old.
    case 6: level = 4; break;
    case 10: level = -1; break;
    default: break;
    }
    // Compared as unsigned: -1 (Windows 10) is the highest level of all.
    return static_cast<unsigned>(level) < 4u;
}

TWinNtCurrentVersion ReadWinNtCurrentVersion() {
    TWinNtCurrentVersion out;
    std::error_code ec;
    const auto read = [&](const char* name) {
        return platform::RegReadValue_sys(platform::RegRoot::LocalMachine, kWindowsNt, name, ec);
    };
    // A value is taken only when its registry type matches; a missing or mistyped one stays empty,
    // and the read error is ignored.
    if (const auto v = read("CurrentMajorVersionNumber"); v && v->kind == platform::RegKind::Dword)
        out.CurrentMajorVersionNumber = v->number;
    if (const auto v = read("CurrentVersion"); v && v->kind == platform::RegKind::Sz)
        out.CurrentVersion = v->data;
    if (const auto v = read("ProductName"); v && v->kind == platform::RegKind::Sz)
        out.ProductName = v->data;
    return out;
}

int GetRealWinMajorVersion() { return RealWinMajorVersion(platform::ReportedOsVersion_sys(), ReadWinNtCurrentVersion()); }

bool IsOldWindows() {
    // A function-local static is initialized once, even with concurrent first calls.
    static const bool old = OldWindows(platform::ReportedOsVersion_sys(), ReadWinNtCurrentVersion());
    return old;
}
