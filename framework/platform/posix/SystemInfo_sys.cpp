#include "framework/platform/SystemInfo.h"

#include <fstream>
#include <netdb.h>
#include <arpa/inet.h>
#include <unistd.h>

namespace platform {

std::string FileVersion_sys(const std::string& path) {
    std::ifstream in(path + ".version");
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

std::string LocalAddressList_sys() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &res) != 0)
        return {};
    std::string out;
    for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
        char buf[INET6_ADDRSTRLEN] = {};
        const void* addr = p->ai_family == AF_INET
                               ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr)
                               : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr);
        if (::inet_ntop(p->ai_family, addr, buf, sizeof buf) == nullptr)
            continue;
        if (out.find(buf) != std::string::npos)
            continue;
        if (!out.empty())
            out += ',';
        out += buf;
    }
    ::freeaddrinfo(res);
    return out;
}

} // namespace platform
