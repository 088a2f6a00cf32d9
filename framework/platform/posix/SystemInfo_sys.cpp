/*
 * Gathers facts about the program and the host: a version read from a file beside a given path,
 * the host's addresses, root or capability status, the process's own command line and the physical
 * memory size. Each call reads the system afresh. Where a source cannot be read, the result is an
 * empty string, an empty list, false or zero rather than an error.
 */
#include "framework/platform/SystemInfo.h"

#include "framework/platform/Processes.h"
#include "framework/platform/UniqueFd.h"
#include "framework/text/TextUtils.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <linux/capability.h>
#include <netdb.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::string FileVersion_sys(const std::string& path) {
    // The version sits in a text file named after the path plus ".version". Only its first line is
    // used, trimmed; a missing or empty file gives an empty string.
    std::ifstream in(path + ".version");
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    return text::Trim(line);
}

std::string LocalAddressList_sys() {
    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even if
    // gethostname truncates it.
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    // AF_UNSPEC asks for both IPv4 and IPv6 results. SOCK_STREAM limits them to one entry per
    // address instead of one per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &res) != 0)
        return {};
    std::string out;
    std::vector<std::string> seen;
    for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
        char buf[INET6_ADDRSTRLEN] = {};
        const void* addr = p->ai_family == AF_INET
                               ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr)
                               : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr);
        if (::inet_ntop(p->ai_family, addr, buf, sizeof buf) == nullptr)
            continue;
        // Whole addresses compared: 10.0.0.1 is not a duplicate of 10.0.0.10.
        if (std::find(seen.begin(), seen.end(), buf) != seen.end())
            continue;
        seen.emplace_back(buf);
        if (!out.empty())
            out += ',';
        out += buf;
    }
    ::freeaddrinfo(res);
    return out;
}

bool IsRootUser_sys() { return ::geteuid() == 0; }

bool IsAdministrator_sys() {
    if (IsRootUser_sys())
        return true;
    // CapEff is a hexadecimal bit mask. A missing field parses as 0, which means no capabilities.
    const uint64_t eff = std::strtoull(SelfStatusField("CapEff:").c_str(), nullptr, 16);
    // Both the capability to signal other processes and the one to trace them must be present;
    // either alone is not enough.
    const uint64_t need = (uint64_t{1} << CAP_KILL) | (uint64_t{1} << CAP_SYS_PTRACE);
    return (eff & need) == need;
}

std::vector<std::string> CommandLineArgs_sys() {
    std::string all;
    std::error_code ec;
    ReadFileBytes("/proc/self/cmdline", all, ec);
    std::vector<std::string> args;
    size_t from = 0;
    // Arguments are separated by NUL bytes, and the last one also ends with one. For example,
    // "a\0bc\0" gives {"a", "bc"} with no empty trailing entry. An unreadable file gives an empty
    // list.
    while (from < all.size()) {
        const size_t end = all.find('\0', from);
        const size_t stop = end == std::string::npos ? all.size() : end;
        args.push_back(all.substr(from, stop - from));
        from = stop + 1;
    }
    return args;
}

int64_t PhysicalMemoryBytes_sys() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    // The page count is widened to 64 bits before multiplying, so large memory sizes do not
    // overflow long. A failed query gives 0.
    return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size : 0;
}

} // namespace platform
