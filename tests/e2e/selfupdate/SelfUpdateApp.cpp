// dbc_selfupdate: a small program that updates itself through the framework's
// self-update, for the end-to-end test. Each start appends a line to the mark
// file: "old <pid>" for the build the test started, "new <pid>" for a build
// that carries the test's trailer at its end (the one the update brought).
// The old build then updates itself (and ends inside the update); any build
// that finds nothing to update appends "end <pid>" and ends with 0.
//   DBC_UPDATE_URL      base URL of the update service
//   DBC_UPDATE_CA       PEM file of the roots its certificate chains to
//   DBC_UPDATE_HOST     "host:port:address" for the hosts table
//   DBC_UPDATE_MARK     the mark file
//   DBC_UPDATE_WAIT_MS  the restart command's waits
#include "framework/FrameworkStartup.h"
#include "framework/http/HttpSettings.h"
#include "framework/http/T_Http.h"
#include "framework/platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kTrailer = "\nDBC-SELFUPDATE-NEW-BUILD\n";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

bool IsNewBuild(const std::string& exe) {
    std::ifstream in(exe, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string trailer = kTrailer;
    return bytes.size() >= trailer.size() && bytes.compare(bytes.size() - trailer.size(), trailer.size(), trailer) == 0;
}

void Mark(const std::string& line) {
    std::ofstream out(Env("DBC_UPDATE_MARK"), std::ios::app);
    out << line << "\n";
}

} // namespace

int main() {
    FrameworkStartup startup;
    const std::string exe = platform::ExecutablePath();
    Mark(std::string(IsNewBuild(exe) ? "new " : "old ") + std::to_string(::getpid()));

    THttpSettings settings = HttpSettings();
    settings.CaFile = Env("DBC_UPDATE_CA");
    settings.HostsOverride.push_back(Env("DBC_UPDATE_HOST"));
    const int wait = std::atoi(Env("DBC_UPDATE_WAIT_MS").c_str());
    settings.UpdateRestartWaitMs = wait;
    settings.UpdateCopyWaitMs = wait;
    SetHttpSettings(settings);
    try {
        if (!T_Http::UpdateApplVerWithProgress(Env("DBC_UPDATE_URL"), exe, nullptr)) {
            Mark("end " + std::to_string(::getpid()));
            return 0;
        }
    } catch (const std::exception& e) {
        Mark(std::string("error ") + e.what());
        return 3;
    }
    return 4; // the update returns only when it did not happen
}
