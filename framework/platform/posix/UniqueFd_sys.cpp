/*
 * Wraps file descriptors: an owning handle with reset, opening with close-on-exec always added,
 * and read and write helpers that retry calls interrupted by signals. Failures are reported
 * through std::error_code, which is cleared on success. ReadFileBytes builds on these to read a
 * whole file up to a byte limit.
 */
#include "framework/platform/UniqueFd.h"

#include "framework/platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

void UniqueFd::reset(int fd) {
    // The new descriptor is stored before the old one is closed. Resetting to the same number
    // would close the descriptor just stored.
    const int old = std::exchange(fd_, fd);
    if (old >= 0)
        ::close(old); // not retried: on Linux the descriptor is gone even after EINTR
}

UniqueFd OpenFd(const std::string& path, int flags, int mode, std::error_code& ec) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ec = Errno();
    else
        ec.clear();
    // A failed open returns a handle holding -1, which tests as empty.
    return UniqueFd(fd);
}

long ReadFd(int fd, void* data, size_t size, std::error_code& ec) {
    ssize_t n;
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        ec = Errno();
    else
        ec.clear();
    // 0 means end of file, and a negative value means failure with ec set.
    return static_cast<long>(n);
}

bool WriteAll(int fd, const void* data, size_t size, std::error_code& ec) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ec = Errno();
            return false;
        }
        // A partial write advances the pointer and the loop writes the rest. Other errors stop the
        // loop with what was already written left in place.
        p += n;
        size -= static_cast<size_t>(n);
    }
    ec.clear();
    return true;
}

bool ReadFileBytes(const std::string& path, std::string& out, std::error_code& ec, size_t limit) {
    out.clear();
    const UniqueFd fd = OpenFd(path, O_RDONLY, 0, ec);
    if (!fd)
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(std::min(static_cast<size_t>(st.st_size), limit));
    char buf[1 << 16];
    // Reading stops at limit: a longer file is cut short and the call still returns true.
    while (out.size() < limit) {
        const long n = ReadFd(fd.get(), buf, std::min(sizeof buf, limit - out.size()), ec);
        if (n == 0)
            break;
        if (n < 0) {
            // A failing read discards what was read so far, so out is never partial on false.
            out.clear();
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return true;
}

} // namespace platform
