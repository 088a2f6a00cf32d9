/*
 * ClosedLoopbackPort binds a loopback socket to a port the kernel picks and keeps it bound.
 * ScopedHttpSettings saves the current settings, points the download host, both resolvers and the
 * portal at names mapped to that port, and applies them. The destructor puts the saved copy back.
 * TTovanCORU's cache is cleared at both switches.
 */
#include "tests/support/ScopedHttpSettings.h"

#include "framework/http/TTovanCORU.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

ClosedLoopbackPort::ClosedLoopbackPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads the chosen port
    // back. An invalid socket, a failed bind or a failed lookup all throw.
    if (!fd_ || ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("no free loopback port");
    port_ = ntohs(addr.sin_port);
}

ScopedHttpSettings::ScopedHttpSettings() : saved_(HttpSettings()) {
    const int closed = closed_.port();
    // settings_ is not copied from saved_, so fields not set here keep THttpSettings' defaults.
    settings_.DownloadHost = "download.tovan.test:" + std::to_string(closed);
    settings_.PublicResolverUrl = "https://dns.resolver.test:" + std::to_string(closed);
    settings_.MakerResolverUrl = "https://services.resolver.test:" + std::to_string(closed);
    settings_.PortalUrl = "https://portal.tovan.test:" + std::to_string(closed);
    MapHost("download.tovan.test", closed);
    MapHost("dns.resolver.test", closed);
    MapHost("services.resolver.test", closed);
    MapHost("portal.tovan.test", closed);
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
