/*
 * Mounts a size-limited tmpfs over a folder inside a private mount namespace, then uses up its
 * room on demand. The constructor unshares the namespace, makes every mount private, then mounts.
 * Resize remounts with the inode limit kept from construction. FreeBytes and FillUpTo read the
 * free room through platform::FreeBytes. Each failure throws with errno's text through Fail.
 */
#include "tests/support/SmallDisk.h"

#include "framework/platform/FileOps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

std::string Options(int64_t bytes, int64_t inodes) {
    // bytes 1048576 with inodes 0 gives "size=1048576", while inodes 100 adds ",nr_inodes=100". A
    // limit of zero or less leaves the inode count to tmpfs.
    std::string options = "size=" + std::to_string(bytes);
    if (inodes > 0)
        options += ",nr_inodes=" + std::to_string(inodes);
    return options;
}

} // namespace

SmallDisk::SmallDisk(std::string folder, int64_t bytes, int64_t inodes) : folder_(std::move(folder)), inodes_(inodes) {
    // Must come first: the mounts that follow land in the new namespace, which belongs to the
    // calling thread only.
    if (::unshare(CLONE_NEWNS) != 0)
        Fail("unshare(CLONE_NEWNS)");
    // Mounts copied from the machine's namespace would carry ours back to it.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Fail("mount --make-rprivate /");
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, Options(bytes, inodes_).c_str()) != 0)
        Fail("mount tmpfs on " + folder_);
}

// MNT_DETACH detaches at once even when files are still open, and the result is not checked.
SmallDisk::~SmallDisk() { ::umount2(folder_.c_str(), MNT_DETACH); }

void SmallDisk::Resize(int64_t bytes) {
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, Options(bytes, inodes_).c_str()) != 0)
        Fail("remount tmpfs on " + folder_);
}

int64_t SmallDisk::FreeBytes() const {
    std::error_code ec;
    const int64_t free = platform::FreeBytes(folder_, ec);
    if (ec)
        throw std::runtime_error("statvfs " + folder_ + ": " + ec.message());
    return free;
}

void SmallDisk::FillUpTo(int64_t left) { testsupport::FillUpTo(folder_ + "/.filler", left); }

void FillUpTo(const std::string& file, int64_t left) {
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("open " + file);
    // Space is reserved from the current end, so an existing filler keeps its bytes and grows.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    std::error_code ec;
    const int64_t take = platform::FreeBytes(file, ec) - left;
    // take is the free room minus left. With 10 MiB free and left 1 MiB, 9 MiB are reserved;
    // nothing is reserved when free ≤ left. A FreeBytes error becomes its code.
    const int rc = ec ? ec.value() : take > 0 ? ::posix_fallocate(fd, end, take) : 0;
    ::close(fd);
    if (rc != 0) {
        // posix_fallocate returns its error instead of setting errno, so the value is put in errno
        // for Fail's message.
        errno = rc;
        Fail("fallocate " + file);
    }
}

} // namespace testsupport
