#include "framework/platform/FileShare.h"

#include "framework/platform/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace platform {

bool Flock(int fd, int op, std::error_code& ec) {
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        ec = Errno();
    return rc == 0;
}

bool TryFlock(int fd, int op, std::error_code& ec) {
    int rc;
    do {
        rc = ::flock(fd, op | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return true;
    ec = std::error_code(errno == EWOULDBLOCK ? EAGAIN : errno, std::generic_category());
    return false;
}

UniqueFd OpenExclusive(const std::string& path, int flags, int mode, std::error_code& ec) {
    UniqueFd fd = OpenFd(path, flags, mode, ec);
    if (!fd)
        return fd;
    if (!TryFlock(fd.get(), LOCK_EX, ec))
        return UniqueFd();
    return fd;
}

bool FileHeldByOther(const std::string& path) {
    std::error_code ec;
    UniqueFd fd = OpenFd(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, ec); // a FIFO must not block the probe
    if (!fd)
        return false;
    // A shared probe conflicts with any exclusive holder; an exclusive probe also
    // with shared holders (Firebird's Classic engine shares its lock).
    if (!TryFlock(fd.get(), LOCK_EX, ec))
        return true;
    ::flock(fd.get(), LOCK_UN);
    return false;
}

} // namespace platform
