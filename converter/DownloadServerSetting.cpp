/*
 * Lets environment variables redirect the download server: a host with an optional port, a
 * certificate file and a fixed IP address. With none of them set, nothing changes. Otherwise every
 * value is checked first, and a bad one is logged and refused. Only after all checks pass are the
 * HTTP settings updated and stored.
 */
#include "converter/DownloadServerSetting.h"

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

bool HostName(const std::string& s) {
    if (s.empty() || s.front() == '-' || s.front() == '.') return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

// 1-65535 written as plain digits.
bool PortNumber(const std::string& s) {
    // The length and leading-zero checks keep stoi in range and refuse "0" or "080"; "65536"
    // passes them and then fails the final comparison.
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
    if (hostPort.empty() && ca.empty() && address.empty()) return true;

    THttpSettings settings = HttpSettings();
    // Without a host variable the configured host is kept. For example, "dl.local:8443" splits
    // into the name "dl.local" and the port "8443".
    const std::string host = hostPort.empty() ? settings.DownloadHost : hostPort;
    const size_t colon = host.find(':');
    const std::string name = host.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : host.substr(colon + 1);
    if (!HostName(name) || (colon != std::string::npos && !PortNumber(port)))
        return Refuse("некорректный адрес сервера загрузки: " + host);
    if (!ca.empty() && !T_File::FileExists(ca)) return Refuse("нет файла сертификатов " + ca);
    if (!address.empty() && !IsIpAddress(address)) return Refuse("некорректный IP-адрес сервера загрузки: " + address);

    settings.DownloadHost = host;
    if (!ca.empty()) settings.CaFile = ca;
    if (!address.empty()) {
        // The override entry is name:port:address. The port comes from the host when given, else
        // 80 for http and 443 otherwise; an address containing a colon is taken as IPv6 and
        // bracketed.
        const std::string effective = !port.empty() ? port : settings.DownloadScheme == "http" ? "80" : "443";
        const std::string wire = address.find(':') != std::string::npos ? "[" + address + "]" : address;
        settings.HostsOverride.push_back(name + ":" + effective + ":" + wire);
    }
    SetHttpSettings(settings);
    WriteLog("Info: ApplyDownloadServerEnvironment: сервер загрузки " + settings.DownloadScheme + "://" + host +
             (address.empty() ? "" : " (" + address + ")"));
    return true;
}
