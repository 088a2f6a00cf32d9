#include "framework/http/FolderDownload.h"

#include "framework/http/MakerServers.h"
#include "framework/http/T_Http.h"
#include "framework/platform/FileOps.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"

namespace {

// Moves the unpacked folder to its place, replacing what is there.
bool PutInPlace(const std::string& staged, const std::string& target) {
    if (T_File::FolderExists(target))
        T_File::FolderDelete(target);
    if (T_File::FolderExists(target))
        return false;
    std::error_code ec;
    return platform::MoveFileNoReplace(T_FileName::FolderSlejDel(staged), T_FileName::FolderSlejDel(target), ec);
}

} // namespace

std::string DownloadFolder(const TFolderDownload& fetch) {
    const std::string staging = T_FileName::FolderSlejIns(fetch.baseDir + fetch.folderName + ".unpack");
    const std::string staged = T_FileName::FolderSlejIns(staging + fetch.folderName);
    T_File::FolderDelete(staging);
    // An archive left from an interrupted run would match its checksum and
    // then be neither fetched nor unpacked.
    T_File::FileDelete(fetch.archiveFile);

    std::string res = T_Http::DownloadFile(fetch.url, fetch.archiveFile, fetch.frame, uwDontUpdate,
                                           fetch.url + maker::kCrcSuffix, fetch.frameCaption, staging,
                                           fetch.qtyRepeat, fetch.mainThread);
    if (res.empty() && fetch.check)
        res = fetch.check(staged);
    if (res.empty() && !PutInPlace(staged, T_FileName::FolderSlejIns(fetch.baseDir + fetch.folderName)))
        res = "Ошибка при перемещении папки " + staged + " в " + fetch.baseDir;
    T_File::FolderDelete(staging);
    return res;
}
