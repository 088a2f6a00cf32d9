#include "framework/http/FolderDownload.h"

#include "framework/http/MakerServers.h"
#include "framework/http/T_Http.h"
#include "framework/platform/FileOps.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"

namespace {

// Moves the unpacked folder (already on disk) to its place, replacing what
// is there; the move is on disk too when it returns, else the folder is gone
// again: a folder a power cut could leave without its content never counts
// as fetched. Empty on success, else why not.
std::string PutInPlace(const std::string& staged, const std::string& baseDir, const std::string& target) {
    const std::string failed = "Ошибка при перемещении папки " + staged + " в " + baseDir;
    if (T_File::FolderExists(target))
        T_File::FolderDelete(target);
    if (T_File::FolderExists(target))
        return failed;
    std::error_code ec;
    if (!platform::MoveFileNoReplace(T_FileName::FolderSlejDel(staged), T_FileName::FolderSlejDel(target), ec))
        return failed;
    if (platform::SyncFolder(baseDir, ec))
        return {};
    T_File::FolderDelete(target);
    return failed + ": " + ec.message();
}

} // namespace

std::string DownloadFolder(const TFolderDownload& fetch) {
    const std::string staging = T_FileName::FolderSlejIns(fetch.baseDir + fetch.folderName + ".unpack");
    const std::string staged = T_FileName::FolderSlejIns(staging + fetch.folderName);
    T_File::FolderDelete(staging);
    // An archive left from an interrupted run would match its checksum and
    // then be neither fetched nor unpacked.
    T_File::FileDelete(fetch.archiveFile);

    // The folder's links must stay inside it: it is moved away from the
    // rest of the unpacking folder, beside the other folders of baseDir.
    std::string res = T_Http::DownloadFile(fetch.url, fetch.archiveFile, fetch.frame, uwDontUpdate,
                                           fetch.url + maker::kCrcSuffix, fetch.frameCaption, staging,
                                           fetch.qtyRepeat, fetch.mainThread, fetch.folderName);
    if (res.empty() && fetch.check)
        res = fetch.check(staged);
    if (res.empty())
        res = PutInPlace(staged, fetch.baseDir, T_FileName::FolderSlejIns(fetch.baseDir + fetch.folderName));
    T_File::FolderDelete(staging);
    return res;
}
