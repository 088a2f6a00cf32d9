#include "framework/http/FolderDownload.h"

#include "framework/http/MakerServers.h"
#include "framework/http/T_Http.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogHead = "DownloadFolder: ";

// Where the folder there waits while its successor moves in, where the next
// fetch (or the next look for the folder) finds it after a kill.
std::string AsideOf(const std::string& to) { return to + ".old"; }

// A failure's text for the user, the system's reason in Russian; its own
// words are logged.
std::string Failed(const std::string& what, const std::error_code& ec) {
    WriteLog("Error: " + std::string(kLogHead) + what + ": " + ec.message());
    return what + ": " + platform::SystemErrorText(ec);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// A folder set aside by an earlier fetch goes back under its name when the
// name is free, else (its successor is in place) it goes. Empty when nothing
// was there or it was settled, else why not.
std::string SettleAside(const std::string& aside, const std::string& to, const std::string& baseDir) {
    std::error_code ec;
    if (platform::NameExists(to)) {
        if (platform::RemoveTree(aside, ec))
            WriteLog(std::string("Info: ") + kLogHead + "Удалена папка " + aside + ", замененная папкой " + to);
        return ec ? Failed("Не удалена папка " + aside, ec) : std::string();
    }
    if (!platform::MoveFileNoReplace(aside, to, ec) || !platform::SyncFolder(baseDir, ec))
        return Failed("Папка " + aside + " не возвращена в " + to, ec);
    WriteLog(std::string("Info: ") + kLogHead + "Папка " + to + " возвращена на место из " + aside +
             ", куда ее отложила прерванная загрузка");
    return {};
}

// Moves the unpacked folder (already on disk) to its place, replacing what
// is there; the move is on disk too when it returns, else what was there is
// back: a folder a power cut could leave without its content never counts
// as fetched, and a failed fetch keeps the folder it found. Where the file
// system swaps two names in one step, the name never goes without a folder;
// elsewhere the folder there goes aside first, under the name the next
// fetch settles. Empty on success, else why not.
std::string PutInPlace(const std::string& staged, const std::string& baseDir, const std::string& target) {
    const std::string failed = "Ошибка при перемещении папки " + staged + " в " + baseDir;
    const std::string from = T_FileName::FolderSlejDel(staged);
    const std::string to = T_FileName::FolderSlejDel(target);
    std::error_code ec;
    if (T_File::FolderExists(target) && platform::ExchangeNames(from, to, ec)) {
        // The folder replaced is in the unpacking folder now, and goes with it.
        if (platform::SyncFolder(baseDir, ec))
            return {};
        const std::error_code why = ec;
        std::error_code ignored;
        if (platform::ExchangeNames(from, to, ignored))
            platform::SyncFolder(baseDir, ignored);
        else
            WriteLog("Error: " + std::string(kLogHead) + "Папка " + to + " не возвращена на место, она оставлена в " +
                     from + ": " + platform::SystemErrorLogText(ignored));
        return Failed(failed, why);
    }
    if (ec && ec != std::errc::operation_not_supported)
        return Failed(failed, ec);
    std::string aside;
    if (T_File::FolderExists(target)) {
        aside = AsideOf(to);
        if (!platform::MoveFileNoReplace(to, aside, ec))
            return Failed(failed, ec);
    }
    auto putBack = [&] {
        if (aside.empty())
            return;
        std::error_code refused;
        if (!platform::MoveFileNoReplace(aside, to, refused))
            WriteLog("Error: " + std::string(kLogHead) + "Папка " + to + " не возвращена на место, она оставлена как " +
                     aside + ": " + platform::SystemErrorLogText(refused));
    };
    if (!platform::MoveFileNoReplace(from, to, ec)) {
        putBack();
        return Failed(failed, ec);
    }
    if (platform::SyncFolder(baseDir, ec)) {
        if (!aside.empty())
            T_File::FolderDelete(aside);
        return {};
    }
    const std::error_code why = ec;
    std::error_code ignored;
    if (!platform::MoveFileNoReplace(to, from, ignored))
        T_File::FolderDelete(target);
    putBack();
    // The folder back is the one that was on disk before: a flush that fails
    // again changes nothing of that.
    platform::SyncFolder(baseDir, ignored);
    return Failed(failed, why);
}

} // namespace

std::string SettleFolderSwap(const std::string& baseDir, const std::string& folderName) {
    const std::string to = T_FileName::FolderSlejDel(baseDir + folderName);
    std::string failures;
    const auto settle = [&](const std::string& aside) {
        if (std::string why = SettleAside(aside, to, baseDir); !why.empty()) {
            WriteLog("Error: " + std::string(kLogHead) + why);
            failures += (failures.empty() ? "" : "\r\n") + why;
        }
    };
    if (IsFolder(AsideOf(to)))
        settle(AsideOf(to));
    // The earlier form: the folder inside a folder "<name>.oldXXXXXX" of its own.
    constexpr size_t kUniquePart = 6;
    const std::string earlier = folderName + ".old";
    std::vector<std::string> holders;
    std::error_code ec;
    for (auto it = fs::directory_iterator(baseDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == earlier.size() + kUniquePart && name.starts_with(earlier))
            holders.push_back(it->path().string());
    }
    for (const std::string& holder : holders) {
        if (!IsFolder(holder) || !IsFolder(holder + "/" + folderName))
            continue;
        settle(holder + "/" + folderName);
        std::error_code removed;
        if (!platform::NameExists(holder + "/" + folderName))
            platform::RemoveTree(holder, removed);
    }
    return failures;
}

std::string DownloadFolder(const TFolderDownload& fetch) {
    const std::string staging = T_FileName::FolderSlejIns(fetch.baseDir + fetch.folderName + ".unpack");
    const std::string staged = T_FileName::FolderSlejIns(staging + fetch.folderName);
    // A folder an interrupted fetch had set aside is back, or gone, first:
    // else the move in below would take its place for the folder missing.
    if (std::string why = SettleFolderSwap(fetch.baseDir, fetch.folderName); !why.empty())
        return why;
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
