#include "framework/platform/FileOps.h"

#include "framework/platform/FileShare.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <random>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

bool Fail(std::error_code& ec) {
    ec = Errno();
    return false;
}

// A durable copy is flushed to disk before it counts as made. Writing back
// each piece as soon as it is copied lets the disk work while the copy goes
// on, so the final fsync finds little left to write.
constexpr size_t kWritebackPiece = size_t{32} << 20;

enum class Flush { ToDisk, Left };

class Writeback {
public:
    Writeback(int fd, Flush flush) : fd_(fd), flush_(flush) {}
    void Copied(size_t n) {
        pending_ += n;
        if (pending_ >= kWritebackPiece)
            Start();
    }
    void Start() {
        if (pending_ == 0 || flush_ == Flush::Left)
            return;
        // Only a hint: fsync still decides, so a failure here is not one.
        (void)::sync_file_range(fd_, written_, static_cast<off_t>(pending_), SYNC_FILE_RANGE_WRITE);
        written_ += static_cast<off_t>(pending_);
        pending_ = 0;
    }

private:
    int fd_;
    Flush flush_;
    off_t written_ = 0;
    size_t pending_ = 0;
};

// Errors of copy_file_range for a pair of files it cannot copy (no support
// in the kernel or between these file systems): plain reads and writes take
// over from where the file offsets stand.
bool CopyRangeUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Copies from the offsets where the files stand to the end of in.
bool CopyData(int in, int out, Flush flush, std::error_code& ec) {
    // A file system that shares extents (btrfs, xfs) clones the file at once,
    // with nothing to write back.
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    Writeback writeback(out, flush);
    // copy_file_range copies inside the kernel (sharing extents where it can).
    // Its 0 is not trusted as the end: some FUSE, network and proc file
    // systems answer 0 before it. Plain reads and writes go on from where the
    // offsets stand, and their 0 is the end; they copy alone where the kernel
    // cannot (older kernels, some file system pairs).
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kWritebackPiece, 0);
        if (n > 0) {
            writeback.Copied(static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (!CopyRangeUnsupported(errno))
            return Fail(ec);
        break;
    }
    char buf[1 << 16];
    for (;;) {
        const long n = ReadFd(in, buf, sizeof buf, ec);
        if (n < 0)
            return false;
        if (n == 0) {
            writeback.Start();
            return true;
        }
        if (!WriteAll(out, buf, static_cast<size_t>(n), ec))
            return false;
        writeback.Copied(static_cast<size_t>(n));
    }
}

// A copy shorter than the source's size is no copy, however it came about.
bool HoldsWholeSource(int out, const struct stat& source, std::error_code& ec) {
    struct stat st {};
    if (::fstat(out, &st) != 0)
        return Fail(ec);
    if (st.st_size < source.st_size) {
        ec = SourceEndedEarly();
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

// The copy of an open, locked source into a new target; the target is removed
// on any failure. A durable copy has its data and its name on disk.
bool CopyOpen(int in, const struct stat& st, const std::string& to, Flush flush, std::error_code& ec) {
    UniqueFd out = OpenFd(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, ec);
    if (!out)
        return false;
    bool ok = CopyData(in, out.get(), flush, ec) && HoldsWholeSource(out.get(), st, ec);
    if (ok) {
        // The owner stays when we may set it (root); the group when we belong to it.
        if (::fchown(out.get(), st.st_uid, st.st_gid) != 0)
            (void)::fchown(out.get(), static_cast<uid_t>(-1), st.st_gid);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ok = (::fchmod(out.get(), st.st_mode & 07777) == 0 && ::futimens(out.get(), times) == 0 &&
              (flush == Flush::Left || ::fsync(out.get()) == 0)) ||
             Fail(ec);
    }
    out.reset();
    ok = ok && (flush == Flush::Left || SyncFolder(FolderOf(to), ec));
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

bool CopyLocked(const std::string& from, const std::string& to, UniqueFd& in, Flush flush, std::error_code& ec) {
    in = OpenFd(from, O_RDONLY | O_NONBLOCK, 0, ec); // a FIFO must not block the open; files ignore the flag
    if (!in || !TryFlock(in.get(), LOCK_EX, ec))
        return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return Fail(ec);
    if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    return CopyOpen(in.get(), st, to, flush, ec);
}

bool RemoveAt(int dirfd, const char* name, std::error_code& ec);

bool RemoveContents(int fd, std::error_code& ec) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return Fail(ec);
    }
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        ok = RemoveAt(::dirfd(dir), e->d_name, ec) && ok;
    }
    ::closedir(dir);
    return ok;
}

// A folder is opened with O_NOFOLLOW|O_DIRECTORY relative to its parent, so a
// name swapped for a link between the look and the open is never entered.
bool RemoveAt(int dirfd, const char* name, std::error_code& ec) {
    if (::unlinkat(dirfd, name, 0) == 0)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return Fail(ec);
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Fail(ec);
    const bool ok = RemoveContents(fd, ec);
    return (::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 || Fail(ec)) && ok;
}

// The second half of a move: the source goes, or the new name does.
bool RemoveSourceOrUndo(const std::string& from, const std::string& to, std::error_code& ec) {
    if (::unlink(from.c_str()) != 0) {
        ec = Errno();
        ::unlink(to.c_str());
        return false;
    }
    ec.clear();
    return true;
}

std::string TempNameNear(const std::string& path) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx~", static_cast<unsigned long long>(rng()));
    return path + suffix;
}

} // namespace

bool NameExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsRealFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CopyFileNoReplace(const std::string& from, const std::string& to, std::error_code& ec) {
    UniqueFd in;
    return CopyLocked(from, to, in, Flush::ToDisk, ec);
}

bool CopyScratchFileNoReplace(const std::string& from, const std::string& to, std::error_code& ec) {
    UniqueFd in;
    return CopyLocked(from, to, in, Flush::Left, ec);
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::error_code& ec) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        ec.clear();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return Fail(ec);
    // A file system without RENAME_NOREPLACE: link() refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return Fail(ec);
    return RemoveSourceOrUndo(from, to, ec);
}

bool MoveFileNoReplace(const std::string& from, const std::string& to, std::error_code& ec) {
    if (RenameNoReplace(from, to, ec))
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    UniqueFd in; // held locked until the source is gone
    return CopyLocked(from, to, in, Flush::ToDisk, ec) && RemoveSourceOrUndo(from, to, ec);
}

bool ExchangeNames(const std::string& a, const std::string& b, std::error_code& ec) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
        ec.clear();
        return true;
    }
    ec = errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
             ? std::make_error_code(std::errc::operation_not_supported)
             : Errno();
    return false;
}

bool RemoveTree(const std::string& path, std::error_code& ec) {
    ec.clear();
    return RemoveAt(AT_FDCWD, path.c_str(), ec);
}

std::string MakeUniqueFolder(const std::string& prefix, std::error_code& ec) {
    std::string name = prefix + std::string(kUniquePartLength, 'X'); // mkdtemp takes exactly six
    if (::mkdtemp(name.data()) == nullptr) {
        Fail(ec);
        return {};
    }
    ec.clear();
    return name;
}

Replaced ReplaceFileContent(const std::string& path, std::string_view bytes, int mode, std::error_code& ec) {
    if (mode == kKeepMode) {
        struct stat st {};
        mode = ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : 0644;
    }
    const std::string temp = TempNameNear(path);
    UniqueFd fd = OpenFd(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode, ec);
    if (!fd)
        return Replaced::No;
    // On disk before the rename: after a crash the name holds the old content
    // or the new, never an empty file (firebird.conf, a client library).
    bool ok = (::fchmod(fd.get(), static_cast<mode_t>(mode)) == 0 || Fail(ec)) &&
              WriteAll(fd.get(), bytes.data(), bytes.size(), ec) && (::fsync(fd.get()) == 0 || Fail(ec));
    fd.reset();
    ok = ok && (::rename(temp.c_str(), path.c_str()) == 0 || Fail(ec));
    if (!ok) {
        ::unlink(temp.c_str());
        return Replaced::No;
    }
    // The rename itself on disk too: a journal entry must not vanish with a
    // power failure after the change it announces was made.
    return SyncFolder(FolderOf(path), ec) ? Replaced::OnDisk : Replaced::NotFlushed;
}

bool SyncFile(const std::string& path, std::error_code& ec) {
    // Linux flushes a file's pages whatever the mode it was opened with.
    const UniqueFd fd = OpenFd(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, ec);
    if (!fd)
        return false;
    return ::fsync(fd.get()) == 0 || Fail(ec);
}

bool SyncFolder(const std::string& folder, std::error_code& ec) {
    const UniqueFd fd = OpenFd(folder, O_RDONLY | O_DIRECTORY, 0, ec);
    if (!fd)
        return false;
    return ::fsync(fd.get()) == 0 || Fail(ec);
}

bool IdentifyFile(const std::string& path, FileIdentity& id, std::error_code& ec) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Fail(ec);
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size)};
    ec.clear();
    return true;
}

namespace {

// The file system's numbers, or 0 with ec set.
template <typename Take>
int64_t FileSystemNumber(const std::string& path, std::error_code& ec, Take take) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        ec = Errno();
        return 0;
    }
    ec.clear();
    return take(vfs);
}

} // namespace

int64_t FreeBytes(const std::string& path, std::error_code& ec) {
    return FileSystemNumber(path, ec, [](const struct statvfs& vfs) {
        return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    });
}

int64_t AllocationUnit(const std::string& path, std::error_code& ec) {
    return FileSystemNumber(path, ec, [](const struct statvfs& vfs) {
        return static_cast<int64_t>(vfs.f_frsize > 0 ? vfs.f_frsize : vfs.f_bsize);
    });
}

} // namespace platform
