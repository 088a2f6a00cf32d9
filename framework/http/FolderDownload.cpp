#include "framework/http/FolderDownload.h"

#include "framework/http/MakerServers.h"
#include "framework/http/T_Http.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/SetAside.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogHead = "DownloadFolder: ";

// The fetch's own folder: its name's beginning and the mark's role, which
// ties it to the one folder it fetches.
std::string WorkPrefix(const std::string& folderName) { return folderName + ".fetch-"; }
std::string WorkRole(const std::string& folderName) { return "folder fetch " + folderName; }
// In it: the unpacked archive, and the folder replaced while the new one moves in.
std::string UnpackOf(const std::string& work) { return work + "/unpack/"; }
std::string AsideOf(const std::string& work, const std::string& folderName) { return work + "/aside/" + folderName; }

// A failure's text for the user, the system's reason in Russian; its own
// words are logged.
std::string Failed(const std::string& what, const std::error_code& ec) {
    WriteLog("Error: " + std::string(kLogHead) + what + ": " + ec.message());
    return what + ": " + platform::SystemErrorText(ec);
}

// The folder replaced could not go back under its name: it is left aside,
// and the log says where.
void LogLeftAside(const std::string& to, const std::string& aside, const std::error_code& ec) {
    WriteLog("Error: " + std::string(kLogHead) + "Папка " + to + " не возвращена на место, она оставлена в " + aside +
             ": " + platform::SystemErrorLogText(ec));
}

// The lock of the fetches into baseDir: an exclusive flock on the folder
// itself, waited for by a fetch, tried once by a look. Empty when not taken
// (ec: resource_unavailable_try_again while a fetch holds it).
platform::UniqueFd LockFetches(const std::string& baseDir, bool wait, std::error_code& ec) {
    platform::UniqueFd fd = platform::OpenFd(baseDir, O_RDONLY | O_DIRECTORY, 0, ec);
    if (fd && !(wait ? platform::Flock(fd.get(), LOCK_EX, ec) : platform::TryFlock(fd.get(), LOCK_EX, ec)))
        return {};
    return fd;
}

// Completes what fetches killed in baseDir left (the lock held): a folder
// set aside goes back under its name when the name is free, else (its
// successor is in place) it goes; the rest of a fetch's folder goes with
// it. Empty when nothing was left or all was settled, else why not (logged;
// what could not be settled stays).
std::string SettleLocked(const std::string& baseDir, const std::string& folderName) {
    const std::string to = T_FileName::FolderSlejDel(baseDir + folderName);
    std::string failures;
    for (const std::string& work : setaside::MarkedFolders(baseDir, WorkPrefix(folderName), WorkRole(folderName))) {
        const std::string aside = AsideOf(work, folderName);
        std::error_code ec;
        std::string why;
        if (setaside::Settled how{}; platform::NameExists(aside)) {
            if (!setaside::Settle(aside, to, how, ec))
                why = Failed(how == setaside::Settled::PutBack ? "Папка " + aside + " не возвращена в " + to
                                                               : "Не удалена папка " + aside,
                             ec);
            else if (how == setaside::Settled::Dropped)
                WriteLog(std::string("Info: ") + kLogHead + "Удалена папка " + aside + ", замененная папкой " + to);
            else
                WriteLog(std::string("Info: ") + kLogHead + "Папка " + to + " возвращена на место из " + aside +
                         ", куда ее отложила прерванная загрузка");
        }
        if (why.empty() && !setaside::Drop(work, ec))
            why = Failed("Не удалена папка " + work, ec);
        if (!why.empty())
            failures += (failures.empty() ? "" : "\r\n") + why;
    }
    return failures;
}

// Moves the unpacked folder `from` (already on disk) to its place `to`,
// replacing what is there, which waits at `aside` meanwhile; the move is on
// disk too when it returns, else what was there is back: a folder a power
// cut could leave without its content never counts as fetched, and a failed
// fetch keeps the folder it found. Where the file system swaps two names in
// one step the name never goes without a folder. asideLeft: what is at
// `aside` could not go back and stays there, as the log says. Empty on
// success, else why not.
std::string PutInPlace(const std::string& from, const std::string& to, const std::string& aside,
                       const std::string& baseDir, bool& asideLeft) {
    const std::string failed = "Ошибка при перемещении папки " + from + "/ в " + baseDir;
    asideLeft = false;
    std::error_code ec;
    if (T_File::FolderExists(to)) {
        // The new folder waits where the old one goes, so that whatever a
        // kill leaves there, the new one before the swap or the old one
        // after it, is the one to drop: the name has a folder throughout.
        if (!setaside::SetAside(from, aside, ec))
            return Failed(failed, ec);
        if (platform::ExchangeNames(to, aside, ec)) {
            if (platform::SyncFolder(baseDir, ec))
                return {};
            const std::error_code why = ec;
            std::error_code ignored;
            if (platform::ExchangeNames(to, aside, ignored))
                platform::SyncFolder(baseDir, ignored);
            else {
                asideLeft = true;
                LogLeftAside(to, aside, ignored);
            }
            return Failed(failed, why);
        }
        if (ec != std::errc::operation_not_supported)
            return Failed(failed, ec);
        // No swap in one step: the old folder goes aside, the new one in.
        if (!platform::MoveFileNoReplace(aside, from, ec) || !setaside::SetAside(to, aside, ec))
            return Failed(failed, ec);
    }
    const bool replacing = platform::NameExists(aside);
    auto putBack = [&] {
        std::error_code refused;
        if (replacing && !setaside::PutBack(aside, to, refused)) {
            asideLeft = true;
            LogLeftAside(to, aside, refused);
        }
    };
    if (!platform::MoveFileNoReplace(from, to, ec)) {
        putBack();
        return Failed(failed, ec);
    }
    if (platform::SyncFolder(baseDir, ec))
        return {};
    const std::error_code why = ec;
    std::error_code ignored;
    if (!platform::MoveFileNoReplace(to, from, ignored))
        T_File::FolderDelete(to);
    putBack();
    // The folder back is the one that was on disk before: a flush that fails
    // again changes nothing of that.
    platform::SyncFolder(baseDir, ignored);
    return Failed(failed, why);
}

} // namespace

std::string SettleFolderSwap(const std::string& baseDir, const std::string& folderName) {
    if (!T_File::FolderExists(baseDir))
        return {};
    std::error_code ec;
    const platform::UniqueFd lock = LockFetches(baseDir, false, ec);
    if (!lock) {
        if (ec == std::errc::resource_unavailable_try_again)
            return {}; // a fetch under way: it settles what it set aside itself
        return Failed("Не удалось заблокировать папку " + baseDir, ec);
    }
    return SettleLocked(baseDir, folderName);
}

std::string DownloadFolder(const TFolderDownload& fetch) {
    const std::string& base = fetch.baseDir;
    const std::string to = T_FileName::FolderSlejDel(base + fetch.folderName);
    std::error_code ec;
    if (fs::create_directories(base, ec); ec)
        return Failed("Не удалось создать папку " + base, ec);
    const platform::UniqueFd lock = LockFetches(base, true, ec);
    if (!lock)
        return Failed("Не удалось заблокировать папку " + base, ec);
    // A folder an interrupted fetch had set aside is back, or gone, first:
    // else the move in below would take its place for the folder missing.
    if (std::string why = SettleLocked(base, fetch.folderName); !why.empty())
        return why;
    // An archive left from an interrupted run would match its checksum and
    // then be neither fetched nor unpacked.
    T_File::FileDelete(fetch.archiveFile);
    const std::string work = setaside::MakeMarkedFolder(base, WorkPrefix(fetch.folderName),
                                                        WorkRole(fetch.folderName), ec);
    if (work.empty())
        return Failed("Не удалось создать папку загрузки в " + base, ec);
    const std::string staged = UnpackOf(work) + fetch.folderName + "/";

    // The folder's links must stay inside it: it is moved away from the
    // rest of the unpacking folder, beside the other folders of baseDir.
    std::string res = T_Http::DownloadFile(fetch.url, fetch.archiveFile, fetch.frame, uwDontUpdate,
                                           fetch.url + maker::kCrcSuffix, fetch.frameCaption, UnpackOf(work),
                                           fetch.qtyRepeat, fetch.mainThread, fetch.folderName);
    if (res.empty() && fetch.check)
        res = fetch.check(staged);
    bool asideLeft = false;
    if (res.empty())
        res = PutInPlace(T_FileName::FolderSlejDel(staged), to, AsideOf(work, fetch.folderName), base, asideLeft);
    // What the log says was left stays, in a folder the next fetch or look settles.
    if (!asideLeft && !setaside::Drop(work, ec))
        WriteLog("Error: " + std::string(kLogHead) + "Не удалена папка " + work + ": " +
                 platform::SystemErrorLogText(ec));
    return res;
}
