/*
 * POSIX file helpers: probes that open a file without sharing, a replacing text write retried
 * kTries times kPause apart, tree deletion, a bounded search of a file's head, and FILETIME
 * conversions to and from DateTime days and file time stamps.
 */
#include "framework/system/FileUtils.h"

#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/PathStyle.h"
#include "framework/text/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fileutils {

namespace {
constexpr int kTries = 16;
constexpr auto kPause = std::chrono::milliseconds(200);
// 86400 seconds times 10,000,000 intervals of 100 ns per second.
constexpr double kFileTimePerDay = 864000000000.0;
constexpr double kDaysFrom1601To1899 = 109205.0;
} // namespace

std::string IncludeTrailingBackslash(const std::string& s) {
    // An empty text stays empty instead of becoming the root delimiter.
    if (s.empty() || s.back() == '\\' || s.back() == '/')
        return s;
    return s + platform::PathDelimiter(platform::NativePathStyle());
}

void WriteTextOEM(const std::string& fileName, const std::string& s) {
    const std::string bytes = text::Encode(s + "\r\n", text::OemCodePage());
    for (int attempt = 0; attempt < kTries; ++attempt) {
        std::error_code ec;
        platform::UniqueFd fd = platform::OpenExclusive(fileName, O_WRONLY | O_CREAT, 0644, ec);
        // O_CREAT without O_TRUNC, so the file is emptied only after the exclusive open succeeds;
        // each try truncates afresh, and all tries take up to 3.2 s.
        if (fd && ::ftruncate(fd.get(), 0) == 0 && platform::WriteAll(fd.get(), bytes.data(), bytes.size(), ec))
            return;
        std::this_thread::sleep_for(kPause);
    }
}

bool CanOpenRead(const std::string& fileName) {
    std::error_code ec;
    return static_cast<bool>(platform::OpenExclusive(fileName, O_RDONLY, 0, ec));
}

bool CanOpenWrite(const std::string& fileName) {
    // A missing name counts as writable and is not created.
    if (!platform::NameExists(fileName))
        return true;
    std::error_code ec;
    return static_cast<bool>(platform::OpenExclusive(fileName, O_RDWR, 0, ec));
}

bool DeleteFolder(const std::string& folder) {
    struct stat st {};
    // lstat does not follow a link, so a link to a folder gives false and nothing is removed;
    // RemoveTree's error is ignored and the result is then true.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::error_code ec;
    platform::RemoveTree(folder, ec); // links are removed, never followed
    return true;
}

bool FileContainsText(const std::string& fileName, const std::string& needle, uint64_t maximum) {
    if (!platform::NameExists(fileName))
        return false;
    // Waits up to 16 × 200 ms for other holders, then opens once more; a failure there throws.
    for (int attempt = 0; attempt < kTries && !CanOpenRead(fileName); ++attempt)
        std::this_thread::sleep_for(kPause);
    std::error_code ec;
    platform::UniqueFd fd = platform::OpenExclusive(fileName, O_RDONLY, 0, ec);
    if (!fd)
        throw std::system_error(ec, fileName);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), fileName);
    // The smaller of the file and the limit: a large limit must not cost memory.
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    std::string head(static_cast<size_t>(std::min({maximum, size, uint64_t{1} << 30})), '\0');
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd.get(), head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Stops at the end of the file or an error; a file shrunk since fstat leaves fewer bytes,
        // which the resize keeps.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    head.resize(got);
    // An empty needle gives false, though find would match it at position 0.
    return !needle.empty() && head.find(needle) != std::string::npos;
}

std::string FileToAnsi(const std::string& fileName) {
    std::string bytes;
    std::error_code ec;
    platform::ReadFileBytes(fileName, bytes, ec); // empty when unreadable
    return bytes;
}

text::DateTime FileTimeToDateTime(uint64_t fileTime) {
    // One day of intervals, 864000000000, gives 1 − 109205 = −109204 days.
    return {static_cast<double>(fileTime) / kFileTimePerDay - kDaysFrom1601To1899};
}

uint64_t DateTimeToFileTime(text::DateTime dt) {
    // Rounds to the nearest 100 ns interval instead of truncating.
    return static_cast<uint64_t>(std::llround((dt.days + kDaysFrom1601To1899) * kFileTimePerDay));
}

bool SetFileDateTime(const std::string& fileName, uint64_t fileTime, int kind) {
    std::error_code ec;
    platform::UniqueFd fd = platform::OpenFd(fileName, O_WRONLY, 0, ec);
    if (!fd || (kind != 0 && kind != 1))
        return false; // POSIX keeps no settable creation time
    // The FILETIME is read as local time, as the Windows build does.
    const std::time_t t = text::ToTimeT(FileTimeToDateTime(fileTime));
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    // futimens takes access at index 0 and modification at 1; UTIME_OMIT leaves the other time as
    // it is, and the set time has whole seconds only.
    times[kind == 0 ? 0 : 1] = {t, 0};
    return ::futimens(fd.get(), times) == 0;
}

bool SetFileWriteTime(const std::string& fileName, uint64_t fileTime) { return SetFileDateTime(fileName, fileTime, 1); }

} // namespace fileutils
