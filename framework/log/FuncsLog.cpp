#include "framework/log/FuncsLog.h"

#include "framework/platform/FileShare.h"
#include "framework/platform/PathStyle.h"
#include "framework/platform/Process.h"
#include "framework/platform/SystemInfo.h"
#include "framework/text/DateTime.h"
#include "framework/text/Escape.h"
#include "framework/text/Unicode.h"

#include <atomic>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LogUnitState {
    std::mutex mutex; // guards the two names; the write lock is separate
    std::string defaultLogName;
    std::string programDir;
    std::mutex writeMutex;          // one writer of this process at a time
    std::atomic<int64_t> dayStamp{0}; // day number of the last housekeeping; 0 = none yet
};

LogUnitState& State() {
    static LogUnitState state;
    return state;
}

constexpr int kKeepDays = 90;

// The log sits below the file-name helpers: it splits names with the platform's own.
constexpr platform::PathStyle kNative = platform::NativePathStyle();

std::string ProgramDirFrom(const std::string& executablePath) { return platform::FolderPart(executablePath, kNative); }

// The program's folder ends with its delimiter (or is empty).
std::string LogFolder() { return GetProgramDir() + "Logs/"; }

std::string DayFileName(const std::string& logName) {
    const text::DateTimeParts p = text::DecodeDateTime(text::Now());
    return LogFolder() + logName + std::to_string(p.year) + "_" + std::to_string(p.month) + "_" +
           std::to_string(p.day) + ".txt";
}

void DeleteOldFiles(const std::string& folder, const char* pattern, std::time_t limit) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    int count = 0;
    while (dirent* e = ::readdir(dir)) {
        if (::fnmatch(pattern, e->d_name, FNM_CASEFOLD) != 0)
            continue;
        const std::string path = folder + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (st.st_mtime < limit && ::unlink(path.c_str()) == 0)
            ++count;
    }
    ::closedir(dir);
    if (count > 0)
        WriteLog("Delete_old_logs: " + folder + pattern + " deleted " + std::to_string(count) + " items");
}

// Housekeeping once a day: the stamp is set first, so the deletion's own log
// line does not start a second round.
void HousekeepingIfNewDay(bool logNameHasFolder) {
    const auto today = static_cast<int64_t>(std::floor(text::Now().days));
    auto& stamp = State().dayStamp;
    int64_t seen = stamp.load();
    if (seen == today || !stamp.compare_exchange_strong(seen, today))
        return;
    if (!logNameHasFolder)
        DeleteOldLogs(LogFolder());
}

// A record's text: only the message's own line breaks (CR LF) stay, whatever
// else it carries is escaped, and each line after the first begins with the
// continuation mark. So a line that begins like a record (time stamp, thread
// tag) is always one that this writer began, wherever the message came from.
std::string RecordText(const std::string& msg) {
    const std::string kept = text::EscapeControls(msg, text::LineBreaks::Keep);
    std::string out;
    out.reserve(kept.size());
    size_t from = 0;
    for (size_t at = kept.find("\r\n"); at != std::string::npos; at = kept.find("\r\n", from)) {
        out.append(kept, from, at + 2 - from);
        out += kLogContinuation;
        from = at + 2;
    }
    out.append(kept, from);
    return out;
}

void AppendLine(const std::string& fileName, const std::string& line) {
    std::lock_guard lock(State().writeMutex);
    std::error_code ec;
    platform::UniqueFd fd = platform::OpenExclusive(fileName, O_WRONLY | O_CREAT, 0644, ec);
    if (!fd)
        return; // held by another process, folder missing, no right: the line is lost
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return;
    std::string bytes;
    if (st.st_size == 0)
        bytes = "\xFF\xFE";
    bytes += text::Utf8ToUtf16LeBytes(line);
    ::lseek(fd.get(), 0, SEEK_END);
    platform::WriteAll(fd.get(), bytes.data(), bytes.size(), ec);
}

} // namespace

void WriteLog(const std::string& Msg, const std::string& LogName, const std::string& Prefix) noexcept {
    if (Msg.empty())
        return;
    try {
        const std::string name = LogName.empty() ? DefaultLogName() : LogName;
        const bool hasFolder = !platform::FolderPart(name, kNative).empty();
        HousekeepingIfNewDay(hasFolder);

        std::string fileName;
        if (hasFolder) {
            fileName = name;
        } else {
            std::error_code ec;
            std::filesystem::create_directories(LogFolder(), ec);
            fileName = DayFileName(name);
        }
        const std::string head = !Prefix.empty()
                                     ? text::EscapeControls(Prefix)
                                     : text::FormatDateTime("dd.mm.yyyy hh:nn:ss:zzz", text::Now()) + " " +
                                           platform::ThreadTag();
        AppendLine(fileName, head + " " + RecordText(Msg) + "\r\n");
    } catch (...) {
        // The writer never reports: a line that cannot be written is dropped.
    }
}

std::string GetProgramDir() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.programDir.empty())
        s.programDir = ProgramDirFrom(platform::ExecutablePath());
    return s.programDir;
}

void DeleteOldLogs(const std::string& folder) {
    const std::time_t limit = std::time(nullptr) - static_cast<std::time_t>(kKeepDays) * 86400;
    for (const char* pattern : {"*.log", "*.txt", "*.el"})
        DeleteOldFiles(folder, pattern, limit);
}

std::string GetFileVersion(const std::string& FileName) {
    return platform::FileVersion_sys(FileName.empty() ? platform::ExecutablePath() : FileName);
}

std::string GetLocalIPList() { return platform::LocalAddressList_sys(); }

std::string DefaultLogName() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.defaultLogName;
}

void LogUnitStart(const std::string& executablePath) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.defaultLogName = platform::NamePart(executablePath, kNative);
    if (const auto dot = s.defaultLogName.rfind('.'); dot != std::string::npos)
        s.defaultLogName.erase(dot);
    s.programDir = ProgramDirFrom(executablePath);
    s.dayStamp = 0;
}

void LogUnitEnd() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.defaultLogName.clear();
    s.programDir.clear();
}
