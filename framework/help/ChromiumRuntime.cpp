/*
 * Checks and fetches the embedded browser's runtime folder. RuntimePathsIn turns one folder into
 * the four paths the engine uses. FirstFailingCheck runs all four checks against those paths and
 * returns the first that misses something, and CheckChromiumLibs logs that result. LoadLibChromium
 * removes the former folder, settles a set-aside runtime, deletes the folder on reload and calls
 * FetchRuntime when the folder is absent. FetchRuntime gives DownloadFolder a check that runs
 * FirstFailingCheck on the staged folder, so an incomplete archive comes back as an error text.
 */
#include "framework/help/ChromiumRuntime.h"

#include "framework/http/FolderDownload.h"
#include "framework/http/MakerServers.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/CaseFold.h"
#include "framework/text/TextUtils.h"

#include <filesystem>

namespace chromium {

namespace {

constexpr const char* kVersionSuffix = ".version";
constexpr const char* kResources[] = {"qtwebengine_resources.pak", "qtwebengine_resources_100p.pak",
                                      "qtwebengine_resources_200p.pak", "qtwebengine_devtools_resources.pak"};
// The program's own language and the engine's fall-back.
constexpr const char* kLocales[] = {"ru.pak", "en-US.pak"};

// Returns the names in their given order. An empty result means every file is present. dir is
// joined to each name without a delimiter, so it must already end with one, as the RuntimePathsIn
// folders do.
std::vector<std::string> MissingFiles(const std::string& dir, const auto& names) {
    std::vector<std::string> missing;
    for (const char* name : names)
        if (!T_File::FileExists(dir + name))
            missing.emplace_back(name);
    return missing;
}

// The sub-process's version record against the linked engine's version.
std::vector<std::string> MissingLibs(const TRuntimePaths& paths, const std::string& engineVersion) {
    // The record is reported under the sub-process name plus ".version", for example
    // "QtWebEngineProcess.version".
    const std::string record = std::string(kSubProcessName) + kVersionSuffix;
    // A version that is empty after trimming counts as a missing record. A differing one is
    // reported with both values, for example "QtWebEngineProcess.version (1.0, нужна 2.0)".
    const std::string version = text::Trim(GetFileVersion(paths.BrowserSubprocessPath));
    if (version.empty())
        return {record};
    if (version != engineVersion)
        return {record + " (" + version + ", нужна " + engineVersion + ")"};
    return {};
}

// Passing the error_code makes a missing or unreadable file give false rather than throw. Only a
// regular file with the owner's execute bit passes.
bool IsExecutable(const std::string& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    return !ec && std::filesystem::is_regular_file(status) &&
           (status.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
}

// Joins items with ", ", so {"a", "b"} gives "a, b" and an empty list gives "".
std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

} // namespace

// The framework and resources folders are the runtime folder itself. The locales folder and the
// sub-process are inside it.
TRuntimePaths RuntimePathsIn(const std::string& folder) {
    const std::string dir = T_FileName::FolderSlejIns(folder);
    return {dir, dir, T_FileName::FolderSlejIns(dir + kLocalesFolderName), dir + kSubProcessName};
}

std::string RuntimeFolder() { return T_FileName::FolderSlejIns(GetProgramDir() + kRuntimeFolderName); }

std::string FormerFolder() { return T_FileName::FolderSlejIns(GetProgramDir() + kFormerFolderName); }

std::string ArchiveUrl() { return maker::DownloadUrl(kDownloads + text::LowerText(kArchiveName) + ".zip"); }

TRuntimeCheck FirstFailingCheck(const std::string& folder, const std::string& engineVersion) {
    const TRuntimePaths paths = RuntimePathsIn(folder);
    // All four checks are computed even when an earlier one fails. The order of this array decides
    // which failure is reported.
    TRuntimeCheck checks[] = {
        {"CheckLibs", MissingLibs(paths, engineVersion)},
        {"CheckResources", MissingFiles(paths.ResourcesDir, kResources)},
        {"CheckLocales", MissingFiles(paths.LocalesDir, kLocales)},
        {"CheckSubprocessPath", {}},
    };
    // The sub-process check is a test that the file can be executed, not a list of files, so it is
    // filled here rather than in the array.
    if (!IsExecutable(paths.BrowserSubprocessPath))
        checks[3].missing.emplace_back(kSubProcessName);
    // The first check with missing entries is moved out. The default value returned after the loop
    // has an empty name, which means the folder is complete.
    for (TRuntimeCheck& check : checks)
        if (!check.missing.empty())
            return std::move(check);
    return {};
}

bool CheckChromiumLibs(const std::string& folder, const std::string& engineVersion) {
    const TRuntimeCheck failed = FirstFailingCheck(folder, engineVersion);
    if (failed.name.empty())
        return true;
    WriteLog("TVokChromium " + failed.name + " ERROR - dont CheckDLLs: " + Joined(failed.missing));
    return false;
}

std::string FetchRuntime(const std::string& engineVersion, IDownloadFrameHost* frame, IMainThread* mainThread) {
    TFolderDownload fetch;
    fetch.url = ArchiveUrl();
    fetch.folderName = kRuntimeFolderName;
    fetch.baseDir = GetProgramDir();
    fetch.archiveFile = GetProgramDir() + kArchiveFileName;
    // Runs on the staged folder, so the same four checks judge a download as judge the installed
    // folder. It returns empty to accept the folder, or the archive's address and the missing
    // files.
    fetch.check = [&](const std::string& staged) -> std::string {
        const TRuntimeCheck failed = FirstFailingCheck(staged, engineVersion);
        if (failed.name.empty())
            return {};
        return "Архив " + fetch.url + " не содержит " + kRuntimeFolderName + ": " + Joined(failed.missing);
    };
    fetch.frame = frame;
    fetch.frameCaption = text::TranslateText(kFetchCaption);
    fetch.mainThread = mainThread;
    // An empty text means the download succeeded. Any other text is logged and returned unchanged.
    const std::string res = DownloadFolder(fetch);
    if (!res.empty())
        WriteLog("Error: TVokChromium.LoadLibChromium: " + res);
    return res;
}

std::string LoadLibChromium(bool reload, const std::string& engineVersion, IDownloadFrameHost* frame,
                            IMainThread* mainThread, std::string& fetchError) {
    // Cleared first, so a call that needs no fetch leaves fetchError empty.
    fetchError.clear();
    const std::string folder = RuntimeFolder();
    if (T_File::FolderExists(FormerFolder()))
        T_File::FolderDelete(FormerFolder());
    SettleFolderSwap(GetProgramDir(), kRuntimeFolderName); // a runtime set aside by a fetch cut short counts
    // Deleting here makes the existence test below fetch the runtime again.
    if (reload)
        T_File::FolderDelete(folder);
    // Only the folder's presence is tested here; FirstFailingCheck is what judges whether it is
    // complete.
    if (!T_File::FolderExists(folder))
        fetchError = FetchRuntime(engineVersion, frame, mainThread);
    // The folder is returned even when the fetch failed; fetchError carries the reason.
    return folder;
}

} // namespace chromium
