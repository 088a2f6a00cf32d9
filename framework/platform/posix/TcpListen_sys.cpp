#include "framework/platform/TcpListen.h"

#include "framework/platform/UniqueFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

bool CanListenTcp_sys(const std::string& ipv4Address, int port, std::error_code& ec) {
    ec.clear();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (port < 1 || port > 65535 || ::inet_pton(AF_INET, ipv4Address.c_str(), &addr.sin_addr) != 1) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.get(), 1) != 0) {
        if (errno != EADDRINUSE)
            ec = std::error_code(errno, std::generic_category());
        return false;
    }
    return true;
}

} // namespace platform
