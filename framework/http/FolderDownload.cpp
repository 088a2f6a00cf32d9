#include "framework/http/FolderDownload.h"

#include "framework/http/MakerServers.h"
#include "framework/http/T_Http.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"

namespace {

// Moves the unpacked folder (already on disk) to its place, replacing what
// is there; the move is on disk too when it returns, else what was there is
// back: a folder a power cut could leave without its content never counts
// as fetched, and a failed fetch keeps the folder it found. Empty on
// success, else why not.
std::string PutInPlace(const std::string& staged, const std::string& baseDir, const std::string& target) {
    const std::string failed = "Ошибка при перемещении папки " + staged + " в " + baseDir;
    const std::string from = T_FileName::FolderSlejDel(staged);
    const std::string to = T_FileName::FolderSlejDel(target);
    std::error_code ec;
    // The folder there goes aside, under a name no other fetch takes, until
    // its successor is on disk.
    std::string aside;
    std::string asideDir;
    if (T_File::FolderExists(target)) {
        asideDir = platform::MakeUniqueFolder(to + ".old", ec);
        if (asideDir.empty())
            return failed + ": " + ec.message();
        aside = T_FileName::FolderSlejIns(asideDir) + T_FileName::ExtractFileNameExt(to);
        if (!platform::MoveFileNoReplace(to, aside, ec)) {
            T_File::FolderDelete(asideDir);
            return failed + ": " + ec.message();
        }
    }
    auto putBack = [&] {
        if (aside.empty())
            return;
        std::error_code refused;
        if (platform::MoveFileNoReplace(aside, to, refused))
            T_File::FolderDelete(asideDir);
        else
            WriteLog("Error: DownloadFolder: Папка " + to + " не возвращена на место, она оставлена в папке " +
                     asideDir + ": " + refused.message());
    };
    if (!platform::MoveFileNoReplace(from, to, ec)) {
        putBack();
        return failed + ": " + ec.message();
    }
    if (platform::SyncFolder(baseDir, ec)) {
        if (!asideDir.empty())
            T_File::FolderDelete(asideDir);
        return {};
    }
    const std::string why = ec.message();
    std::error_code ignored;
    if (!platform::MoveFileNoReplace(to, from, ignored))
        T_File::FolderDelete(target);
    putBack();
    // The folder back is the one that was on disk before: a flush that fails
    // again changes nothing of that.
    platform::SyncFolder(baseDir, ignored);
    return failed + ": " + why;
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
