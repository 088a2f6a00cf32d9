/*
 * Holds one process-wide THttpSettings behind a mutex. The copy is built on first use from the
 * defaults, with PortalUrl taken from TOVAN_PORTAL_URL when that is a bare https origin. Readers
 * get a copy and writers replace it whole.
 */
#include "framework/http/HttpSettings.h"

#include "framework/http/UrlParts.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

std::mutex& SettingsMutex() {
    static std::mutex m;
    return m;
}

// "https://host" or "https://host:port", nothing more; else empty.
std::string PortalFromEnvironment() {
    const char* v = std::getenv("TOVAN_PORTAL_URL");
    if (v == nullptr)
        return {};
    std::string url = v;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    const TUrlParts parts = TUrlParts::Parse(url);
    if (!parts.IsHttps() || parts.Host.empty() || !parts.UserInfo.empty() || !parts.Rest.empty() ||
        parts.Build() != url)
        return {};
    return url;
}

THttpSettings Initial() {
    THttpSettings s;
    if (std::string portal = PortalFromEnvironment(); !portal.empty())
        s.PortalUrl = portal;
    return s;
}

THttpSettings& Current() {
    static THttpSettings s = Initial();
    return s;
}

} // namespace

std::string ResolveEntry(const std::string& host, int port, const std::string& address) {
    // An address with a colon is IPv6: ("h", 443, "::1") gives "h:443:[::1]".
    const std::string addr = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    return host + ":" + std::to_string(port) + ":" + addr;
}

THttpSettings HttpSettings() {
    std::lock_guard lock(SettingsMutex());
    return Current();
}

void SetHttpSettings(const THttpSettings& settings) {
    std::lock_guard lock(SettingsMutex());
    Current() = settings;
}

void HttpPause(int ms) {
    std::function<void(int)> pause;
    {
        std::lock_guard lock(SettingsMutex());
        // The hook is copied and run outside the lock, so a hook that reads the settings itself
        // does not deadlock on this non-recursive mutex.
        pause = Current().Pause;
    }
    if (pause)
        pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
