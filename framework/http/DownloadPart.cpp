/*
 * Manages one download's temporary file. The constructor first clears dead leftovers of the same
 * target, then creates a new randomly tagged name with O_EXCL and takes an exclusive flock on it.
 * Write appends through the descriptor, Truncate empties it for a retry, and Bytes, Crc32 and
 * ErrorPage read it back with pread so reads never move the write position. The life ends in
 * PlaceAs (sync and rename over the target) or in Remove, which the destructor also calls; gone_
 * records that the name is no longer ours, so the file is removed at most once.
 */
#include "framework/http/DownloadPart.h"

#include "framework/http/AnswerLimit.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/text/Escape.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".part";
constexpr size_t kTagDigits = 16;
constexpr size_t kErrorPageHead = 20;

std::string RandomTag() {
    // Each thread has its own generator, so no locking is needed. Its seed joins two random_device
    // draws into 64 bits.
    thread_local std::mt19937_64 gen{std::random_device{}() ^ (uint64_t{std::random_device{}()} << 32)};
    static const char* hex = "0123456789abcdef";
    uint64_t v = gen();
    std::string tag(kTagDigits, '0');
    // All 64 bits become 16 hex digits, lowest nibble first: v = 0x1f gives "f100000000000000".
    for (auto& c : tag) {
        c = hex[v & 0xF];
        v >>= 4;
    }
    return tag;
}

// Only the lowercase hex that RandomTag produces counts, so a name with uppercase digits is never
// treated as a leftover.
bool IsTag(const std::string& s) {
    if (s.size() != kTagDigits)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The failure told in the user's words, the system's own logged: the text
// reaches the download's result, and a message window with it.
platform::SystemFailure Failure(const std::string& what, const std::string& name, const std::error_code& ec) {
    // The log gets the system's own message, while the thrown failure carries the Russian words
    // and the file name.
    WriteLog("Error: TDownloadPart: " + what + " " + name + ": " + ec.message());
    return platform::SystemFailure(ec, what + " " + name);
}

// Removes name when it is a leftover: a regular file old enough whose lock
// nobody holds, still the same file once the lock is ours.
bool RemoveIfDead(const std::string& name, std::chrono::seconds minAge) {
    // lstat does not follow links, so a symlink or any other non-regular entry is never removed.
    struct stat before {};
    if (::lstat(name.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return false;
    // Age is measured from the last modification. A file written within minAge seconds is kept.
    if (::time(nullptr) - before.st_mtime < minAge.count())
        return false;
    std::error_code ec;
    // O_NOFOLLOW and O_NONBLOCK keep the open from following a link or blocking if the name was
    // replaced after the lstat.
    const platform::UniqueFd fd = platform::OpenFd(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, ec);
    // A live transfer still holds its lock, so the try fails and its file is left alone.
    if (!fd || !platform::TryFlock(fd.get(), LOCK_EX, ec))
        return false;
    // If the name was swapped between the open and the lock, the inode we hold differs from the
    // one the name now points to, and nothing is unlinked.
    struct stat held {}, now {};
    if (::fstat(fd.get(), &held) != 0 || ::lstat(name.c_str(), &now) != 0 || held.st_dev != now.st_dev ||
        held.st_ino != now.st_ino)
        return false;
    return ::unlink(name.c_str()) == 0;
}

} // namespace

TDownloadPart::TDownloadPart(const std::string& target) {
    RemoveLeftovers(target, kLeftoverAge);
    // A clash with an existing name only draws a new tag. Any other open error is thrown.
    for (;;) {
        name_ = target + "." + RandomTag() + kSuffix;
        std::error_code ec;
        fd_ = platform::OpenFd(name_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644, ec);
        if (fd_)
            break;
        if (ec != std::errc::file_exists)
            throw Failure("не удалось создать файл", name_, ec);
    }
    std::error_code ec;
    // If the lock cannot be taken, the file just created is unlinked before the throw, so no
    // unlocked new file stays behind.
    if (!platform::Flock(fd_.get(), LOCK_EX, ec)) {
        Remove();
        throw Failure("не удалось заблокировать файл", name_, ec);
    }
}

TDownloadPart::~TDownloadPart() { Remove(); }

void TDownloadPart::Truncate() {
    // ftruncate does not move the file offset. Without the lseek back to 0, the next Write would
    // land at the old offset and leave a zero-filled gap before it.
    if (::ftruncate(fd_.get(), 0) != 0 || ::lseek(fd_.get(), 0, SEEK_SET) != 0) {
        // errno is captured right after the failing call, before anything can overwrite it.
        const std::error_code ec = platform::Errno();
        throw Failure("не удалось очистить файл", name_, ec);
    }
}

void TDownloadPart::Write(const char* data, size_t size) {
    std::error_code ec;
    if (!platform::WriteAll(fd_.get(), data, size, ec))
        throw Failure("не удалось записать файл", name_, ec);
}

// Hands the file's bytes from its start, up to limit, to fn a block at a time.
template <class Fn>
void TDownloadPart::ReadBlocks(size_t limit, Fn fn) const {
    char buf[65536];
    // pread uses explicit offsets, so reading leaves the descriptor's write position untouched.
    for (size_t offset = 0; offset < limit;) {
        const ssize_t n =
            ::pread(fd_.get(), buf, std::min(sizeof buf, limit - offset), static_cast<off_t>(offset));
        // A read interrupted by a signal is simply retried at the same offset.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::error_code ec = platform::Errno();
            throw Failure("не удалось прочитать файл", name_, ec);
        }
        // The end of the file stops the loop before limit is reached, so a short file yields only
        // what it holds.
        if (n == 0)
            break;
        fn(buf, static_cast<size_t>(n));
        offset += static_cast<size_t>(n);
    }
}

std::string TDownloadPart::Bytes(size_t limit) const {
    std::string out;
    ReadBlocks(limit, [&out](const char* data, size_t n) { out.append(data, n); });
    return out;
}

uint32_t TDownloadPart::Crc32() const {
    // crc32 called with Z_NULL returns zlib's initial value.
    uLong crc = crc32(0L, Z_NULL, 0);
    // SIZE_MAX as the limit means the whole file is read, up to its end.
    ReadBlocks(SIZE_MAX, [&crc](const char* data, size_t n) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
    });
    return static_cast<uint32_t>(crc);
}

std::string TDownloadPart::ErrorPage() const {
    // Only the first 20 bytes are checked. When they match, the file is read a second time, up to
    // AnswerLimit() bytes.
    return Bytes(kErrorPageHead).find("Error:") != std::string::npos ? text::EscapeControls(Bytes(AnswerLimit()))
                                                                     : std::string();
}

bool TDownloadPart::PlaceAs(const std::string& target, std::error_code& ec) {
    // The folder check comes before the sync, so the is_a_directory error is reported without
    // touching the file.
    if (platform::IsRealFolder(target)) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    // Data is flushed before the rename, so the target name never points at contents that are not
    // yet on disk. ec takes errno from whichever call failed.
    if (::fdatasync(fd_.get()) != 0 || ::rename(name_.c_str(), target.c_str()) != 0) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    // With gone_ set, Remove and the destructor skip the unlink, since the name now belongs to the
    // target.
    gone_ = true;
    fd_.reset(); // the lock must not stay on the file under its real name
    ec.clear();
    return true;
}

void TDownloadPart::Remove() {
    // A file that is already gone is not worth a warning. Other failures are only logged, because
    // the destructor calls this method and must not throw.
    if (!gone_ && !name_.empty() && ::unlink(name_.c_str()) != 0 && errno != ENOENT) {
        const std::error_code ec = platform::Errno();
        WriteLog("Warning: TDownloadPart.Remove: " + name_ + ": " + platform::SystemErrorLogText(ec));
    }
    // gone_ is set even when the unlink failed, so an explicit Remove followed by the destructor
    // tries only once.
    gone_ = true;
    fd_.reset();
}

std::vector<std::string> TDownloadPart::RemoveLeftovers(const std::string& target, std::chrono::seconds minAge) {
    const fs::path path(target);
    // A match must be the base, 16 tag digits and the suffix exactly: target "/d/a.zip" gives base
    // "a.zip." and accepts "a.zip.0123456789abcdef.part", 6 + 16 + 5 = 27 characters.
    const std::string base = path.filename().string() + ".";
    std::string folder = path.parent_path().string();
    // A target with no folder part is searched in the current folder.
    if (folder.empty())
        folder = ".";
    std::vector<std::string> removed;
    std::error_code ec;
    // An error while listing ends the scan quietly, and the files removed so far are returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string suffix = kSuffix;
        if (name.size() != base.size() + kTagDigits + suffix.size() || name.compare(0, base.size(), base) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
            !IsTag(name.substr(base.size(), kTagDigits)))
            continue;
        const std::string full = it->path().string();
        if (RemoveIfDead(full, minAge)) {
            WriteLog("Info: TDownloadPart.RemoveLeftovers: удалён файл прерванной загрузки " + full);
            removed.push_back(full);
        }
    }
    return removed;
}
