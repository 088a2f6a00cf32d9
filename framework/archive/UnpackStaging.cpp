#include "framework/archive/UnpackStaging.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/SetAside.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

TUnpackStaging::Failure SystemCallFailure(const std::string& entry, const std::error_code& ec) {
    return {entry, ec, platform::SystemErrorText(ec)};
}

std::vector<std::string> NamesIn(const std::string& folder, std::error_code& ec) {
    std::vector<std::string> names;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Syncs every file and folder below folder + rel (links are their folder's
// entries: its sync holds them), the deepest first; the first failure.
std::optional<TUnpackStaging::Failure> SyncTree(const std::string& folder, const std::string& rel) {
    std::error_code ec;
    const std::vector<std::string> names = NamesIn(folder + rel, ec);
    if (ec)
        return SystemCallFailure(rel, ec);
    for (const std::string& name : names) {
        const std::string entry = rel + name;
        const auto type = fs::symlink_status(folder + entry, ec).type();
        if (ec)
            return SystemCallFailure(entry, ec);
        if (type == fs::file_type::directory) {
            if (auto failure = SyncTree(folder, entry + "/"))
                return failure;
        } else if (type == fs::file_type::regular && !platform::SyncFile(folder + entry, ec)) {
            return SystemCallFailure(entry, ec);
        }
    }
    if (!platform::SyncFolder(folder + rel, ec))
        return SystemCallFailure(rel, ec);
    return std::nullopt;
}

constexpr const char* kPrefix = ".unpack-";
constexpr const char* kRole = "unpack"; // the staging folder's mark
constexpr const char* kAside = "aside/";
constexpr const char* kNew = "new/";
// Made (on disk) once every unpacked entry is: from then on the move-in may
// be finished by the next unpack, should this one be killed.
constexpr const char* kMoving = "moving";

// The staging folder locked, so that no later unpack takes it for the
// leftover of a killed one; empty when another holds it.
platform::UniqueFd LockStaging(const std::string& root, std::error_code& ec) {
    platform::UniqueFd fd = platform::OpenFd(root, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, ec);
    if (fd && !platform::TryFlock(fd.get(), LOCK_EX, ec))
        return {};
    return fd;
}

// Puts each entry below aside + rel back at target + rel when that name is
// free, and drops it when its successor is in place; the folders of aside
// only lead to them. False when one could be neither.
bool PutBackAside(const std::string& aside, const std::string& target, const std::string& rel) {
    std::error_code ec;
    bool ok = true;
    for (const std::string& name : NamesIn(aside + rel, ec)) {
        const std::string entry = rel + name;
        if (platform::IsRealFolder(aside + entry)) {
            ok = PutBackAside(aside, target, entry + "/") && ok;
            continue;
        }
        setaside::Settled how{};
        if (!setaside::Settle(aside + entry, target + entry, how, ec)) {
            WriteLog((how == setaside::Settled::PutBack ? "Не удалось вернуть " + target + entry + " из "
                                                        : "Не удалось удалить замененный файл ") +
                     aside + entry + ": " + platform::SystemErrorLogText(ec));
            ok = false;
        } else if (how == setaside::Settled::PutBack) {
            WriteLog("Возвращен на место " + target + entry + ", замененный прерванной распаковкой");
        }
    }
    return ok;
}

// One name placed in the target: what it replaced went to kept (empty: nothing).
struct Placed {
    std::string path;
    std::string kept;
    bool movedIn = false;
};

} // namespace

std::optional<TUnpackStaging::Failure> TUnpackStaging::Settle(const std::string& folder) {
    std::optional<Failure> unfinished;
    for (const std::string& found : setaside::MarkedFolders(folder, kPrefix, kRole)) {
        const std::string root = found + "/";
        std::error_code ec;
        const platform::UniqueFd lock = LockStaging(root, ec);
        if (!lock)
            continue; // an unpack under way, or nothing to open
        // Killed while moving in what was all on disk: the move-in is
        // finished, so no name keeps its old file beside another's new one.
        // One that fails again keeps all it has (the mark, what is set
        // aside) for the next attempt: the names moved in before the kill
        // have their old files nowhere else.
        if (platform::NameExists(root + kMoving) && !NamesIn(root + kNew, ec).empty() && !ec) {
            TUnpackStaging resumed(folder, root);
            if (auto failure = resumed.MoveIn()) {
                WriteLog("Не удалось завершить прерванную распаковку в папку " + folder + ": " + failure->entry +
                         ": " + failure->reason + "; она оставлена в папке " + root);
                if (!unfinished)
                    unfinished = std::move(failure);
                continue;
            }
            WriteLog("Завершена прерванная распаковка в папку " + folder);
        }
        if (!PutBackAside(root + kAside, folder, "")) {
            WriteLog("Файлы, которые не удалось вернуть на место, оставлены в папке " + root + kAside);
            continue;
        }
        if (!platform::RemoveTree(root, ec))
            WriteLog("Не удалось удалить папку " + root + ": " + platform::SystemErrorLogText(ec));
    }
    return unfinished;
}

TUnpackStaging::TUnpackStaging(const std::string& folder, const std::string& root)
    : target_(folder), root_(root), new_(root + kNew), old_(root + kAside), adopted_(true) {}

TUnpackStaging::TUnpackStaging(const std::string& folder) : target_(folder) {
    std::error_code ec;
    const std::string made = setaside::MakeMarkedFolder(folder, kPrefix, kRole, ec);
    if (made.empty())
        throw std::system_error(ec, "the unpacking folder in " + folder);
    root_ = made + "/";
    new_ = root_ + kNew;
    old_ = root_ + kAside;
    lock_ = LockStaging(root_, ec);
    if (!lock_ || !fs::create_directory(new_, ec) || !fs::create_directory(old_, ec)) {
        std::error_code cleanup; // the reason to report is ec's
        platform::RemoveTree(root_, cleanup);
        throw std::system_error(ec ? ec : std::make_error_code(std::errc::file_exists), "mkdir " + root_);
    }
}

TUnpackStaging::~TUnpackStaging() {
    if (adopted_)
        return; // Settle, which holds it, decides
    // What could not be put back is the only copy left of it: kept.
    const std::string& removed = oldKept_ ? new_ : root_;
    std::error_code ec;
    if (!platform::RemoveTree(removed, ec))
        WriteLog("Не удалось удалить папку " + removed + ": " + platform::SystemErrorLogText(ec));
    if (oldKept_)
        WriteLog("Файлы, которые не удалось вернуть на место, оставлены в папке " + old_);
}

std::optional<TUnpackStaging::Failure> TUnpackStaging::MoveIn() {
    // An install of empty files must never count as present after a power cut.
    if (auto unflushed = SyncTree(new_, ""))
        return unflushed;
    {
        std::error_code ec;
        const platform::UniqueFd mark = platform::OpenFd(root_ + kMoving, O_WRONLY | O_CREAT | O_NOFOLLOW, 0600, ec);
        if (!mark || !platform::SyncFolder(root_, ec))
            return SystemCallFailure(kMoving, ec);
    }
    std::vector<Placed> placed;
    std::set<std::string> changed; // the folders (relative, with delimiter) names were moved into
    std::optional<Failure> failure;
    const std::string ownName = fs::path(root_).parent_path().filename().string();
    // Merges new_ + rel into target_ + rel; false at the first name that cannot be placed.
    const auto merge = [&](const auto& self, const std::string& rel) -> bool {
        std::error_code ec;
        const std::vector<std::string> names = NamesIn(new_ + rel, ec);
        if (ec) {
            failure = SystemCallFailure(rel, ec);
            return false;
        }
        for (const std::string& name : names) {
            const std::string entry = rel + name;
            const std::string from = new_ + entry;
            const std::string to = target_ + entry;
            if (rel.empty() && name == ownName) {
                failure = Failure{entry, {}, "имя совпадает с именем папки распаковки"};
                return false;
            }
            const bool fromFolder = platform::IsRealFolder(from);
            if (fromFolder && platform::IsRealFolder(to)) {
                if (!self(self, entry + "/"))
                    return false;
                continue;
            }
            Placed step{to, {}};
            if (platform::NameExists(to)) {
                // A folder is never swapped for a file: what it holds is not the archive's.
                if (platform::IsRealFolder(to)) {
                    failure = Failure{entry, {}, "на его месте находится папка"};
                    return false;
                }
                step.kept = old_ + entry;
                if (!setaside::SetAside(to, step.kept, ec)) {
                    failure = SystemCallFailure(entry, ec);
                    return false;
                }
            }
            placed.push_back(step);
            fs::rename(from, to, ec);
            if (ec) {
                failure = SystemCallFailure(entry, ec);
                return false;
            }
            placed.back().movedIn = true;
            changed.insert(rel);
        }
        return true;
    };
    // Only once every move is on disk has the target changed for good.
    const auto synced = [&] {
        for (const std::string& rel : changed)
            if (std::error_code ec; !platform::SyncFolder(target_ + rel, ec)) {
                failure = SystemCallFailure(rel, ec);
                return false;
            }
        return true;
    };
    if (merge(merge, "") && synced())
        return std::nullopt;
    // A killed unpack's completion is never undone: the names it moved in
    // before the kill have their old files only in old_.
    if (adopted_)
        return failure;
    // Back to what was there, last step first.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        std::error_code ec;
        if (it->movedIn && !platform::RemoveTree(it->path, ec))
            WriteLog("Не удалось удалить " + it->path + ": " + platform::SystemErrorLogText(ec));
        if (!it->kept.empty()) {
            if (!setaside::PutBack(it->kept, it->path, ec)) {
                WriteLog("Не удалось вернуть " + it->path + " из " + it->kept + ": " +
                         platform::SystemErrorLogText(ec));
                oldKept_ = true;
            }
        }
    }
    return failure;
}
