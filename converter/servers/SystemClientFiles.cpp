#include "converter/servers/SystemClientFiles.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/FileVersionRecord.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/SystemFolder.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_WinInfo.h"
#include "framework/text/Convert.h"

#include <cstdio>
#include <cstdlib>

namespace fbkit {

namespace {

constexpr int64_t kMessageFileNear = 512;

struct MessageFileSize {
    int major;
    int64_t size;
};
constexpr MessageFileSize kMessageFileSizes[] = {{2, 149440}, {3, 151272}, {4, 162672}};

} // namespace

std::string SystemFolder() {
    return T_FileName::FolderSlejIns(T_WinInfo::GetSystemRoot() + platform::SystemLibrarySubfolder());
}

std::vector<std::string> RuntimeLibraries(int major) {
#ifdef _WIN32
    if (major == 3) return {"msvcp100.dll", "msvcr100.dll"};
    if (major == 4) return {"msvcp140.dll", "vcruntime140.dll"};
#endif
    (void)major;
    return {};
}

long long LibraryVersionValue(const std::string& file, int offset, int parts) {
    if (!T_File::FileExists(file)) return 0;
    const std::string version = GetFileVersion(file);
    std::string rest = static_cast<size_t>(offset) < version.size() ? version.substr(offset) : std::string();
    long long value = 0;
    long long multiplier = 1;
    for (int i = 0; i < parts; ++i) {
        const size_t dot = rest.find('.');
        value = value * multiplier + text::StrToInt(rest.substr(0, dot));
        rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        multiplier *= 1000;
    }
    return value;
}

int MessageFileClass(const std::string& file) {
    const int64_t size = T_File::FileSize(file);
    if (size < 0) return 0;
    for (const MessageFileSize& m : kMessageFileSizes)
        if (std::llabs(size - m.size) < kMessageFileNear) return m.major;
    return 0;
}

namespace {

// Where the target goes while its successor comes in: kept for good under a
// time-stamped name (a library that is not ours); "_tmp" for one another
// process holds (Windows lets a loaded library be renamed but not deleted;
// here the holder keeps the file it opened); else a name dropped once the
// successor and its record are in place. Empty when it stays (held, and not
// to be moved).
std::string AsideName(const std::string& target, bool moveAside, bool keepOld) {
    if (keepOld)
        return T_FileName::FileNameBackup(target); // not "_tmp": the next library in use takes that
    if (!platform::FileHeldByOther(target))
        return target + ".old";
    return moveAside ? target + "_tmp" : std::string();
}

// The version record of the file set aside back under the target's name.
void RecordBack(const std::string& aside, const std::string& target) {
    std::error_code ec;
    if (!platform::MoveFileVersion_sys(aside, target, ec))
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + target + ".version: " + platform::OsErrorText(ec));
}

// The file set aside back under its name, over its successor (just put
// there), with its version record: what was there before the replace began.
void PutBack(const std::string& aside, const std::string& target) {
    if (aside.empty()) {
        // Nothing was there: nothing stays, rather than a library of no known version.
        T_File::FileDelete(target);
        return;
    }
    if (::rename(aside.c_str(), target.c_str()) != 0) {
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + aside + " -> " + target + ": " +
                 platform::OsErrorText(platform::Errno()));
        return;
    }
    RecordBack(aside, target);
}

} // namespace

bool ReplaceInstalledFile(const std::string& source, const std::string& target, bool moveAside, bool keepOld,
                          std::string* why) {
    const std::string fresh = target + ".new";
    T_File::FileDelete(fresh);
    std::error_code ec;
    const auto told = [&] {
        if (why != nullptr)
            *why = platform::SystemErrorText(ec);
    };
    if (!platform::CopyFileNoReplace(source, fresh, ec)) {
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + source + " -> " + fresh + ": " + platform::OsErrorText(ec));
        told();
        T_File::FileDelete(fresh);
        return false;
    }
    const auto failed = [&](const std::string& what) {
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + what + ": " + platform::OsErrorText(ec));
        told();
        T_File::FileDelete(fresh);
        return false;
    };
    // The version record leaves the name with the library (renamed: a full
    // disk takes no rename) and the copy's comes after the copy, each step
    // on disk: when it cannot be written, the library goes back with its own;
    // a power cut on the way leaves a library without a record (of no known
    // version, so installed again), never one under the record of another.
    std::string aside;
    if (platform::NameExists(target)) {
        aside = AsideName(target, moveAside, keepOld);
        if (aside.empty()) {
            if (why != nullptr)
                *why = "файл занят другим процессом";
            T_File::FileDelete(fresh);
            return false;
        }
        if (!keepOld) T_File::FileDelete(aside);
        if (!platform::MoveFileVersion_sys(target, aside, ec))
            return failed(target + ".version");
        if (!platform::MoveFileNoReplace(target, aside, ec)) {
            const std::string why = target + " -> " + aside;
            RecordBack(aside, target);
            return failed(why);
        }
    }
    if (!platform::MoveFileNoReplace(fresh, target, ec)) {
        const std::string why = fresh + " -> " + target;
        std::error_code back;
        if (!aside.empty() && platform::MoveFileNoReplace(aside, target, back))
            RecordBack(aside, target);
        return failed(why);
    }
    if (!platform::CopyFileVersion_sys(source, target, ec)) {
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + target + ".version: " + platform::OsErrorText(ec));
        told();
        PutBack(aside, target);
        return false;
    }
    if (aside == target + ".old") T_File::FileDelete(aside);
    if (!keepOld && !aside.empty()) platform::RemoveFileVersion_sys(aside, ec);
    return true;
}

bool CopyOver(const std::string& source, const std::string& target) {
    std::string bytes;
    std::error_code ec;
    // A source that fails to read midway must not replace the target with its part.
    if (platform::ReadFileBytes(source, bytes, ec) &&
        platform::ReplaceFileContent(target, bytes, platform::kKeepMode, ec) == platform::Replaced::OnDisk)
        return true;
    WriteLog("Error: fbkit.CopyOver: " + source + " -> " + target + ": " + platform::OsErrorText(ec));
    return false;
}

} // namespace fbkit
