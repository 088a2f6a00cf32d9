#pragma once
// The embedded browser's runtime folder: what the browser engine loads at run
// time besides the libraries the program is linked with — the helper
// sub-process, the resource packs and the locales. The folder lives under the
// program folder, is checked before the engine starts (an incomplete one
// would end the process inside the engine), and is fetched from the download
// server like a kit: checksum first, unpacked beside, moved in when whole.
#include <string>
#include <vector>

class IDownloadFrameHost;
class IMainThread;

namespace chromium {

inline constexpr const char* kRuntimeFolderName = "ChromiumLibsCEF12-2020";
// The runtime folder of earlier versions, deleted when found.
inline constexpr const char* kFormerFolderName = "Chromium";
// Where the archive is written in the program folder while it comes.
inline constexpr const char* kArchiveFileName = "Chromium.zip";
// The archive on the download server: kDownloads + lower-cased kArchiveName + ".zip".
inline constexpr const char* kDownloads = "/download/cef/";
inline constexpr const char* kArchiveName = "ChromiumLibsCEF_12-2020";
inline constexpr const char* kLocalesFolderName = "locales";
inline constexpr const char* kSubProcessName = "QtWebEngineProcess";
// The caption of the loading frame while the archive comes.
inline constexpr const char* kFetchCaption = "Загрузка библиотек Chromium";

// The four places the engine is pointed at; folders with trailing delimiter.
struct TRuntimePaths {
    std::string FrameworkDir;
    std::string ResourcesDir;
    std::string LocalesDir;
    std::string BrowserSubprocessPath;
};
TRuntimePaths RuntimePathsIn(const std::string& folder);

// The program folder's runtime folder, with trailing delimiter.
std::string RuntimeFolder();
// The program folder's former runtime folder, with trailing delimiter.
std::string FormerFolder();
// The archive's address on the download server.
std::string ArchiveUrl();

// One check of the folder and the files it misses.
struct TRuntimeCheck {
    std::string name;
    std::vector<std::string> missing;
};
// The checks in order — libraries, resources, locales, sub-process — and the
// first that misses something; name empty when the folder is complete.
// engineVersion is the version of the engine the program is linked with:
// the libraries are not in the folder, so the folder's sub-process carries
// the version record of the engine build it belongs to (the resource packs
// only fit that build).
TRuntimeCheck FirstFailingCheck(const std::string& folder, const std::string& engineVersion);
// The checks as the browser runs them: the failing one's line goes to the
// log ("TVokChromium CheckLibs ERROR - dont CheckDLLs: " and the files).
bool CheckChromiumLibs(const std::string& folder, const std::string& engineVersion);

// Fetches the runtime into the program folder, replacing what is there, with
// the loading frame over frame's window meanwhile (frame and mainThread may
// be null). Returns the download's text: empty on success, else why not.
std::string FetchRuntime(const std::string& engineVersion, IDownloadFrameHost* frame, IMainThread* mainThread);

// Makes the runtime folder present: deletes the former folder, deletes the
// runtime folder too when reload, and fetches it when it is missing.
// fetchError receives the fetch's text (empty when none failed). Returns the
// runtime folder.
std::string LoadLibChromium(bool reload, const std::string& engineVersion, IDownloadFrameHost* frame,
                            IMainThread* mainThread, std::string& fetchError);

} // namespace chromium
