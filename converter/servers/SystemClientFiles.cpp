#include "converter/servers/SystemClientFiles.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileVersionRecord.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemFolder.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_WinInfo.h"
#include "framework/text/Convert.h"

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

bool ReplaceInstalledFile(const std::string& source, const std::string& target, bool moveAside, bool keepOld) {
    const std::string fresh = target + ".new";
    T_File::FileDelete(fresh);
    if (!T_File::FileCopy(source, fresh)) return false;
    std::string aside;
    std::error_code ec;
    if (keepOld) {
        // Not "_tmp": that name is taken over by the next library in use.
        aside = T_FileName::FileNameBackup(target);
        if (!platform::MoveFileNoReplace(target, aside, ec)) {
            WriteLog("Error: fbkit.ReplaceInstalledFile: " + target + " -> " + aside + ": " +
                     platform::OsErrorText(ec));
            T_File::FileDelete(fresh);
            return false;
        }
    } else {
        T_File::FileDelete(target);
    }
    if (T_File::FileExists(target) && moveAside) {
        // Windows lets a loaded library be renamed but not deleted; here a
        // process that holds or has loaded the file keeps the one it opened.
        T_File::FileDelete(target + "_tmp");
        if (platform::MoveFileNoReplace(target, target + "_tmp", ec)) aside = target + "_tmp";
    }
    if (T_File::FileExists(target) || !platform::MoveFileNoReplace(fresh, target, ec)) {
        if (!aside.empty() && !T_File::FileExists(target)) platform::MoveFileNoReplace(aside, target, ec);
        T_File::FileDelete(fresh);
        return false;
    }
    if (!platform::CopyFileVersion_sys(source, target, ec)) {
        WriteLog("Error: fbkit.ReplaceInstalledFile: " + target + ".version: " + platform::OsErrorText(ec));
        return false;
    }
    return true;
}

bool CopyOver(const std::string& source, const std::string& target) {
    std::string bytes;
    std::error_code ec;
    // A source that fails to read midway must not replace the target with its part.
    if (platform::ReadFileBytes(source, bytes, ec) &&
        platform::ReplaceFileContent(target, bytes, platform::kKeepMode, ec))
        return true;
    WriteLog("Error: fbkit.CopyOver: " + source + " -> " + target + ": " + platform::OsErrorText(ec));
    return false;
}

} // namespace fbkit
