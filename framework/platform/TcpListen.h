#pragma once
// TCP ports of the local host: whether one can be listened on (a server
// socket is bound to the address and port, put to listening and closed again
// at once), and which processes listen on one now (the kernel's socket
// tables and the processes' open files).
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// True when listening on address:port worked. False with ec clear when the
// port is taken (someone listens on it, or on it at another local address);
// false with ec set when the socket could not be made at all. A port left in
// TIME_WAIT by an earlier connection counts as free, as it does for a server
// that takes it up.
bool CanListenTcp_sys(const std::string& ipv4Address, int port, std::error_code& ec);

// A socket listening on a port, and the processes that hold it (a child
// inherits its parent's socket); none when the holder is a process this
// program may not look into.
struct TcpListener {
    uint64_t inode = 0;
    std::vector<int> pids;
};

// The sockets listening on the port at an address that a connection to the
// local host reaches: any address or the loopback one, IPv4 or IPv6 (an
// IPv4 address in IPv6 form counts as the IPv4 one). Empty when nobody
// listens there; empty with ec set when the kernel's table of IPv4 sockets
// cannot be read (a system without IPv6 has no table of its own for it).
std::vector<TcpListener> LocalTcpListeners_sys(int port, std::error_code& ec);

// The inodes of the sockets listening on the port at such an address, by the
// text of the kernel's tables (/proc/net/tcp and tcp6, either may be empty),
// each once: a table read in pieces while sockets come and go may hold one
// socket twice.
std::vector<uint64_t> LocalListeningInodes(const std::string& tcpTable, const std::string& tcp6Table, int port);

// Whether this program may look into the process's open files, as it does
// for the holders of a socket: not into another user's process without the
// right to, nor into one that has ended.
bool CanSeeOpenFiles_sys(int pid);

} // namespace platform
