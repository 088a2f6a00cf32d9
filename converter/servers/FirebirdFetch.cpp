/*
 * Sets up one TFolderDownload for a kit folder and hands it to DownloadFolder. Its check accepts a
 * staged folder only when the marker file is in it; otherwise the check returns a text naming the
 * archive's URL and the missing path.
 */
#include "converter/servers/FirebirdFetch.h"

#include "converter/servers/FirebirdKit.h"
#include "framework/http/FolderDownload.h"
#include "framework/system/T_File.h"

namespace fbkit {

std::string FetchFolder(const std::string& folderName, const std::string& marker, const std::string& baseDir,
                        const std::string& archiveFile, int qtyRepeat, IMainThread* mainThread) {
    TFolderDownload fetch;
    fetch.url = KitArchiveUrl(folderName);
    fetch.folderName = folderName;
    fetch.baseDir = baseDir;
    fetch.archiveFile = archiveFile;
    fetch.qtyRepeat = qtyRepeat;
    fetch.mainThread = mainThread;
    // The check captures fetch by reference and reads fetch.url, so it holds only while
    // DownloadFolder runs inside this call.
    fetch.check = [&](const std::string& staged) -> std::string {
        if (T_File::FileExists(staged + marker))
            return {};
        return "Архив " + fetch.url + " не содержит " + folderName + "/" + marker;
    };
    return DownloadFolder(fetch);
}

} // namespace fbkit
