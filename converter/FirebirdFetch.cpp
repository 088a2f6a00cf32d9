/*
 * Downloads a kit archive and its checksum file, then unpacks it into a staging folder beside the
 * target. It then checks that the expected marker file is inside the unpacked folder, and only
 * then moves that folder into place. The staging folder is cleared before each attempt and removed
 * after it. The result is empty on success and an error text otherwise.
 */
#include "converter/FirebirdFetch.h"

#include "converter/FirebirdKit.h"
#include "framework/http/MakerServers.h"
#include "framework/http/T_Http.h"
#include "framework/platform/FileOps.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"

namespace fbkit {

namespace {

// Moves the unpacked folder to its place, replacing an incomplete one.
bool PutInPlace(const std::string& staged, const std::string& target) {
    if (T_File::FolderExists(target)) T_File::FolderDelete(target);
    // If deleting the old folder left it in place, the move is not tried, because a move that
    // never replaces could not succeed.
    if (T_File::FolderExists(target)) return false;
    std::error_code ec;
    return platform::MoveFileNoReplace(T_FileName::FolderSlejDel(staged), T_FileName::FolderSlejDel(target), ec);
}

} // namespace

std::string FetchFolder(const std::string& folderName, const std::string& marker, const std::string& baseDir,
                        const std::string& archiveFile, int qtyRepeat) {
    const std::string url = KitArchiveUrl(folderName);
    const std::string staging = T_FileName::FolderSlejIns(baseDir + folderName + ".unpack");
    const std::string staged = T_FileName::FolderSlejIns(staging + folderName);
    T_File::FolderDelete(staging);
    // An archive left from an interrupted run would match its checksum and
    // then be neither fetched nor unpacked.
    T_File::FileDelete(archiveFile);

    std::string res =
        T_Http::DownloadFile(url, archiveFile, nullptr, uwDontUpdate, url + maker::kCrcSuffix, "", staging, qtyRepeat);
    // When the archive's top folder is named differently from folderName, staged + marker does not
    // exist, so nothing is moved and the error is reported.
    if (res.empty() && !T_File::FileExists(staged + marker))
        res = "Архив " + url + " не содержит " + folderName + "/" + marker;
    else if (res.empty() && !PutInPlace(staged, T_FileName::FolderSlejIns(baseDir + folderName)))
        res = "Ошибка при перемещении папки " + staged + " в " + baseDir;
    T_File::FolderDelete(staging);
    return res;
}

} // namespace fbkit
