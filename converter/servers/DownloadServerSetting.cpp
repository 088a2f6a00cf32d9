/*
 * Reads the three download-server variables, checks every one of them, and only then writes them
 * into a copy of the HTTP settings. That copy replaces the current settings in one SetHttpSettings
 * call, so a bad value leaves everything as it was. The host is checked by building a URL from the
 * configured scheme, parsing it and building it back.
 */
#include "converter/servers/DownloadServerSetting.h"

#include "framework/http/HttpSettings.h"
#include "framework/http/UrlParts.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_File.h"

#include <cstdlib>

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// Only letters, digits, dots and hyphens, and the name may not start with a dot or a hyphen:
// "a-b.c" passes, "-a" and ".a" fail.
bool HostName(const std::string& s) {
    if (s.empty() || s.front() == '-' || s.front() == '.') return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

// 1-65535 written as plain digits.
bool PortNumber(const std::string& s) {
    // Lengths over five and a leading zero are refused before stoi runs, so "08080" fails; "65536"
    // passes this check and fails the comparison below.
    if (s.empty() || s.size() > 5 || s.front() == '0') return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return std::stoi(s) <= 65535;
}

bool Refuse(const std::string& what) {
    WriteLog("Error: ApplyDownloadServerEnvironment: " + what);
    return false;
}

} // namespace

bool ApplyDownloadServerEnvironment() {
    const std::string hostPort = Env("TOVAN_DOWNLOAD_HOST");
    const std::string ca = Env("TOVAN_DOWNLOAD_CA");
    const std::string address = Env("TOVAN_DOWNLOAD_ADDRESS");
    // When none of the variables is set, the settings stay untouched.
    if (hostPort.empty() && ca.empty() && address.empty()) return true;

    THttpSettings settings = HttpSettings();
    // When only the CA or the address is given, the configured host is kept, and it is still
    // checked below.
    const std::string host = hostPort.empty() ? settings.DownloadHost : hostPort;
    // "name", "name:port", "[IPv6]" or "[IPv6]:port", and nothing more.
    const std::string url = settings.DownloadScheme + "://" + host;
    const TUrlParts parts = TUrlParts::Parse(url);
    // A bracketed host is accepted only when what Parse took as its host is an IP address, since
    // HostName would refuse the colons.
    const bool ipv6 = !host.empty() && host.front() == '[' && IsIpAddress(parts.Host);
    // The rebuilt URL must equal the input and carry no user info and no rest, so extra parts such
    // as "h:1/x" or "u@h" are refused.
    if (parts.Build() != url || !parts.UserInfo.empty() || !parts.Rest.empty() || !(HostName(parts.Host) || ipv6) ||
        (!parts.Port.empty() && !PortNumber(parts.Port)))
        return Refuse("некорректный адрес сервера загрузки: " + host);
    if (!ca.empty() && !T_File::FileExists(ca)) return Refuse("нет файла сертификатов " + ca);
    if (!address.empty() && !IsIpAddress(address)) return Refuse("некорректный IP-адрес сервера загрузки: " + address);

    settings.DownloadHost = host;
    if (!ca.empty()) settings.CaFile = ca;
    // Adds a resolve entry that maps the parsed host at its effective port to the given address.
    if (!address.empty())
        settings.HostsOverride.push_back(ResolveEntry(parts.Host, parts.EffectivePort(), address));
    SetHttpSettings(settings);
    WriteLog("Info: ApplyDownloadServerEnvironment: сервер загрузки " + settings.DownloadScheme + "://" + host +
             (address.empty() ? "" : " (" + address + ")"));
    return true;
}
