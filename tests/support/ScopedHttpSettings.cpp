#include "tests/support/ScopedHttpSettings.h"

#include "framework/http/TTovanCORU.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

int ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("no free loopback port");
    const int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

ScopedHttpSettings::ScopedHttpSettings() : saved_(HttpSettings()) {
    const int closed = ClosedLoopbackPort();
    settings_.DownloadHost = "download.tovan.test:" + std::to_string(closed);
    settings_.PublicResolverUrl = "https://dns.resolver.test:" + std::to_string(closed);
    settings_.MakerResolverUrl = "https://services.resolver.test:" + std::to_string(closed);
    MapHost("download.tovan.test", closed);
    MapHost("dns.resolver.test", closed);
    MapHost("services.resolver.test", closed);
    TTovanCORU::ClearCache();
    Apply();
}

ScopedHttpSettings::~ScopedHttpSettings() {
    SetHttpSettings(saved_);
    TTovanCORU::ClearCache();
}

void ScopedHttpSettings::Apply() { SetHttpSettings(settings_); }

void ScopedHttpSettings::MapHost(const std::string& host, int port, const std::string& address) {
    settings_.HostsOverride.push_back(host + ":" + std::to_string(port) + ":" + address);
}

} // namespace testsupport
