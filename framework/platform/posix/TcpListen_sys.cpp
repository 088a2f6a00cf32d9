#include "framework/platform/TcpListen.h"

#include "framework/platform/UniqueFd.h"
#include "framework/platform/posix/ProcDescriptors.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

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

namespace {

// /proc/net/tcp and tcp6 print an address as the 32-bit words it has in
// memory, each in hexadecimal ("0100007F" is 127.0.0.1 on a little-endian
// machine): read back word by word, the bytes are the address's own.
bool AddressBytes(const std::string& hex, unsigned char* bytes, size_t size) {
    if (hex.size() != size * 2)
        return false;
    for (size_t word = 0; word < size / 4; ++word) {
        const std::string digits = hex.substr(word * 8, 8);
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
        if (end != digits.c_str() + 8)
            return false;
        const uint32_t w = static_cast<uint32_t>(value);
        std::memcpy(bytes + word * 4, &w, 4);
    }
    return true;
}

bool LocalIpv4(const unsigned char* a) {
    const unsigned char any[4] = {0, 0, 0, 0}, loopback[4] = {127, 0, 0, 1};
    return std::memcmp(a, any, 4) == 0 || std::memcmp(a, loopback, 4) == 0;
}

// An address that a connection to the local host reaches: any, or loopback.
bool ReachedLocally(const std::string& hex) {
    if (hex.size() == 8) {
        unsigned char a[4];
        return AddressBytes(hex, a, 4) && LocalIpv4(a);
    }
    in6_addr a{};
    if (!AddressBytes(hex, a.s6_addr, 16))
        return false;
    if (IN6_IS_ADDR_V4MAPPED(&a))
        return LocalIpv4(a.s6_addr + 12);
    return IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LOOPBACK(&a);
}

// The inodes of the table's sockets that listen on the port at a local
// address. Lines: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...",
// addresses as "ADDRESS:PORT" in hexadecimal; state 0A is LISTEN.
void ListeningInodes(const std::string& table, int port, std::vector<uint64_t>& inodes) {
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, state, skip;
        uint64_t inode = 0;
        if (!(fields >> sl >> local >> remote >> state >> skip >> skip >> skip >> skip >> skip >> inode))
            continue;
        const size_t colon = local.find(':');
        if (state != "0A" || colon == std::string::npos || inode == 0)
            continue;
        if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port && ReachedLocally(local.substr(0, colon)))
            inodes.push_back(inode);
    }
}

// The processes that hold each socket, from their open files ("socket:[N]").
// A process that ends meanwhile, or whose files may not be looked into, holds none.
void AddHolders(std::vector<TcpListener>& listeners) {
    std::map<std::string, TcpListener*> byLink;
    for (TcpListener& l : listeners)
        byLink["socket:[" + std::to_string(l.inode) + "]"] = &l;
    ForEachOpenDescriptor([&](int pid, int fdFolder, const char* name) {
        char target[64];
        const ssize_t n = ::readlinkat(fdFolder, name, target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target)
            return true;
        const auto it = byLink.find(std::string(target, static_cast<size_t>(n)));
        // A process with the socket under two descriptors holds it once.
        if (it != byLink.end() && (it->second->pids.empty() || it->second->pids.back() != pid))
            it->second->pids.push_back(pid);
        return true;
    });
}

} // namespace

std::vector<uint64_t> LocalListeningInodes(const std::string& tcpTable, const std::string& tcp6Table, int port) {
    std::vector<uint64_t> inodes;
    ListeningInodes(tcpTable, port, inodes);
    ListeningInodes(tcp6Table, port, inodes);
    std::sort(inodes.begin(), inodes.end());
    inodes.erase(std::unique(inodes.begin(), inodes.end()), inodes.end());
    return inodes;
}

std::vector<TcpListener> LocalTcpListeners_sys(int port, std::error_code& ec) {
    ec.clear();
    std::string table;
    if (!ReadFileBytes("/proc/net/tcp", table, ec))
        return {};
    std::string table6;
    std::error_code ec6; // no IPv6, no table of its own
    if (!ReadFileBytes("/proc/net/tcp6", table6, ec6))
        table6.clear();
    std::vector<TcpListener> listeners;
    for (uint64_t inode : LocalListeningInodes(table, table6, port))
        listeners.push_back({inode, {}});
    if (!listeners.empty())
        AddHolders(listeners);
    return listeners;
}

bool CanSeeOpenFiles_sys(int pid) {
    if (pid <= 0)
        return false;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace platform
