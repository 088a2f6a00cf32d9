/*
 * Derives kit names, folders, archive names and URLs from the platform's bitness and its Program
 * Files folders. The folders are built through FolderSlejIns, so they come back with a trailing
 * delimiter. Only KitConfFile and KitPresent look at the disk.
 */
#include "converter/servers/FirebirdKit.h"

#include "framework/http/MakerServers.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_WinInfo.h"
#include "framework/text/CaseFold.h"

namespace fbkit {

std::string FileVersionText(const std::string& file) {
    const std::string v = GetFileVersion(file);
    // Drops the first four characters: "LI-V3.0.11" gives "3.0.11", and a version of four
    // characters or fewer gives an empty text.
    return v.size() > 4 ? v.substr(4) : std::string();
}

std::string ToolPath(const std::string& dir, const std::string& name) {
    return T_FileName::FolderSlejIns(dir) + Program(name);
}

std::string BaseDir() {
    const std::string programs =
        T_WinInfo::IsWindows64() ? T_WinInfo::GetProgramW6432Dir() : T_WinInfo::GetProgramFiles();
    return T_FileName::FolderSlejIns(T_FileName::FolderSlejIns(programs) + "Firebird");
}

std::string KitName(int major) {
    return "Firebird_" + std::to_string(major) + (T_WinInfo::IsWindows64() ? "_x64" : "_x32");
}

std::string EmbeddedKitName() { return KitName(2) + "_Embedded"; }

std::string KitDir(const std::string& kitName) { return T_FileName::FolderSlejIns(BaseDir() + kitName); }

std::string KitProgramDir(int major, const std::string& kitDir) {
    const std::string dir = T_FileName::FolderSlejIns(kitDir);
    // Only major 2 adds bin; KitProgramDir(3, dir) returns dir itself, with its delimiter.
    return major == 2 ? T_FileName::FolderSlejIns(dir + "bin") : dir;
}

std::string KitConfFile(const std::string& programDir) {
    if (programDir.empty())
        return {};
    const std::string dir = T_FileName::FolderSlejIns(programDir);
    const std::string up = std::string("..") + platform::PathDelimiter(T_FileName::kNative);
    // The file beside the programs is tried first, then the one a folder up; the first that exists
    // is returned normalized, so ".../bin/../firebird.conf" loses its "..".
    for (const std::string& name : {dir + kConfFile, dir + up + kConfFile})
        if (T_File::FileExists(name))
            return T_FileName::Norm(name);
    return {};
}

bool KitPresent(const std::string& kitDir) { return T_File::FileExists(T_FileName::FolderSlejIns(kitDir) + kConfFile); }

std::string KitArchiveName(const std::string& kitName) { return text::LowerText(kitName + ".zip"); }

std::string KitArchiveUrl(const std::string& kitName) {
    // The whole URL is lowered, not only the archive name.
    return text::LowerText(maker::DownloadUrl(maker::kFirebirdDownloads + KitArchiveName(kitName)));
}

} // namespace fbkit
