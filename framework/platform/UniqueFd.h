#pragma once
// Owner of a POSIX file descriptor, and open/close helpers that set
// O_CLOEXEC and retry EINTR: child processes must never inherit our files.
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o)
            reset(std::exchange(o.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC, retrying EINTR; ec receives errno on failure.
UniqueFd OpenFd(const std::string& path, int flags, int mode, std::error_code& ec);
// read(2) retrying EINTR: the bytes read, 0 at the end, -1 with ec set.
long ReadFd(int fd, void* data, size_t size, std::error_code& ec);
// write(2) of the whole buffer, retrying EINTR and short writes.
bool WriteAll(int fd, const void* data, size_t size, std::error_code& ec);
// The whole file into out, or its first `limit` bytes. False with ec set
// when it cannot be opened or a read fails on the way (a folder gives
// EISDIR); out is empty then, so a caller never takes the part read for the
// whole file.
bool ReadFileBytes(const std::string& path, std::string& out, std::error_code& ec,
                   size_t limit = std::numeric_limits<size_t>::max());

} // namespace platform
