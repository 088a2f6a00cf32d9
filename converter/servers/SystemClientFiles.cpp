#include "converter/servers/SystemClientFiles.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/FileVersionRecord.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/SystemFolder.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/SetAside.h"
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
// here the holder keeps the file it opened); else a name nothing has, the
// file dropped once the successor and its record are in place. Empty when
// it stays (held, and not to be moved).
struct Aside {
    std::string name;
    bool dropped = false;
};

// The names a replace makes beside its target: the copy that moves in, and
// the target set aside until its successor is in place.
std::string NewPrefix(const std::string& target) { return target + ".new-"; }
std::string OldPrefix(const std::string& target) { return target + ".old-"; }

Aside AsideOf(const std::string& target, ReplaceChoices choices) {
    if (choices.keepOld)
        return {T_FileName::FileNameBackup(target)}; // not "_tmp": the next library in use takes that
    if (!platform::FileHeldByOther(target))
        return {setaside::FreeName(OldPrefix(target)), true};
    return {choices.moveHeldAside ? target + "_tmp" : std::string()};
}

// The file set aside goes, its version record first: a kill in between
// leaves a file without a record, never a record without its file. A record
// that cannot be removed keeps its file too, for the next settling.
bool DropAside(const std::string& aside) {
    std::error_code ec;
    if (!platform::RemoveFileVersion_sys(aside, ec)) {
        WriteLog("Warning: fbkit.ReplaceInstalledFile: " + aside + ".version: " + platform::OsErrorText(ec));
        return false;
    }
    if (!setaside::Drop(aside, ec)) {
        WriteLog("Warning: fbkit.ReplaceInstalledFile: " + aside + ": " + platform::OsErrorText(ec));
        return false;
    }
    return true;
}

// The version record of the file set aside back under the target's name.
void RecordBack(const std::string& aside, const std::string& target) {
    std::error_code ec;
    if (!platform::MoveFileVersion_sys(aside, target, ec))
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + target + ".version: " + platform::OsErrorText(ec));
}

// What was there before the replace began, back under the target's name
// over its successor (just put there), with its version record; where
// nothing was there, nothing stays: the successor's record goes first, then
// the successor, so that no record is left naming a library not there.
void RestoreOver(const std::string& aside, const std::string& target) {
    std::error_code ec;
    if (aside.empty()) {
        if (!platform::RemoveFileVersion_sys(target, ec))
            WriteLog("Error: fbkit.ReplaceInstalledFile: " + target + ".version: " + platform::OsErrorText(ec));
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

void SettleInterruptedReplace(const std::string& target) {
    const std::string head = "fbkit.SettleInterruptedReplace: ";
    std::error_code ec;
    for (const std::string& copy : setaside::FreeNamedFiles(NewPrefix(target))) {
        if (setaside::Drop(copy, ec))
            WriteLog("Info: " + head + "Удалена копия " + copy + ", не занявшая место файла " + target);
        else
            WriteLog("Warning: " + head + copy + ": " + platform::OsErrorText(ec));
    }
    for (const std::string& old : setaside::FreeNamedFiles(OldPrefix(target))) {
        // Its successor in place, the record goes before the file; else the
        // record follows the file back. A kill in between leaves a file
        // without a record either way, never a record without its file.
        if (platform::NameExists(target) && !platform::RemoveFileVersion_sys(old, ec)) {
            WriteLog("Warning: " + head + old + ".version: " + platform::OsErrorText(ec));
            continue;
        }
        setaside::Settled how{};
        if (!setaside::Settle(old, target, how, ec)) {
            WriteLog("Warning: " + head + old + ": " + platform::OsErrorText(ec));
        } else if (how == setaside::Settled::PutBack) {
            WriteLog("Info: " + head + "Файл " + old + " возвращен на место файла " + target);
            RecordBack(old, target);
        } else {
            WriteLog("Info: " + head + "Удален файл " + old + ", замененный файлом " + target);
        }
    }
    // A record whose file is not there names nothing.
    const std::string record = ".version";
    for (const std::string& file : setaside::FreeNamedFiles(OldPrefix(target), record)) {
        const std::string aside = file.substr(0, file.size() - record.size());
        if (!platform::NameExists(aside) && !platform::RemoveFileVersion_sys(aside, ec))
            WriteLog("Warning: " + head + file + ": " + platform::OsErrorText(ec));
    }
}

bool ReplaceInstalledFile(const std::string& source, const std::string& target, ReplaceChoices choices,
                          std::string* why) {
    SettleInterruptedReplace(target);
    // A name of its own beside the target: a file someone keeps there is not touched.
    const std::string fresh = setaside::FreeName(NewPrefix(target));
    std::error_code ec;
    const auto told = [&] {
        if (why != nullptr)
            *why = platform::SystemErrorText(ec);
    };
    if (!platform::CopyFileNoReplace(source, fresh, ec)) {
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + source + " -> " + fresh + ": " + platform::OsErrorText(ec));
        told();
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
    Aside aside;
    if (platform::NameExists(target)) {
        aside = AsideOf(target, choices);
        if (aside.name.empty()) {
            if (why != nullptr)
                *why = "файл занят другим процессом";
            T_File::FileDelete(fresh);
            return false;
        }
        if (aside.name == target + "_tmp")
            T_File::FileDelete(aside.name); // an older one in use goes: held, it lives on
        if (!platform::MoveFileVersion_sys(target, aside.name, ec))
            return failed(target + ".version");
        if (!setaside::SetAside(target, aside.name, ec)) {
            const std::string what = target + " -> " + aside.name;
            RecordBack(aside.name, target);
            return failed(what);
        }
    }
    if (!platform::MoveFileNoReplace(fresh, target, ec)) {
        const std::string what = fresh + " -> " + target;
        std::error_code back;
        if (!aside.name.empty() && setaside::PutBack(aside.name, target, back))
            RecordBack(aside.name, target);
        return failed(what);
    }
    if (!platform::CopyFileVersion_sys(source, target, ec)) {
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + target + ".version: " + platform::OsErrorText(ec));
        told();
        RestoreOver(aside.name, target);
        return false;
    }
    if (aside.dropped)
        DropAside(aside.name);
    else if (!choices.keepOld && !aside.name.empty())
        platform::RemoveFileVersion_sys(aside.name, ec);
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
