#include "framework/http/HttpSettings.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex& SettingsMutex() {
    static std::mutex m;
    return m;
}

THttpSettings& Current() {
    static THttpSettings s;
    return s;
}

} // namespace

std::string ResolveEntry(const std::string& host, int port, const std::string& address) {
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
        pause = Current().Pause;
    }
    if (pause)
        pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
