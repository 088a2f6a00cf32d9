#include "framework/platform/FileVersionRecord.h"

#include "framework/platform/FileOps.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace platform {

bool CopyFileVersion_sys(const std::string& from, const std::string& to, std::error_code& ec) {
    std::string bytes;
    // The copy counts only when the record is in place and its folder is flushed;
    // Replaced::NotFlushed gives false.
    if (ReadFileBytes(from + ".version", bytes, ec))
        return ReplaceFileContent(to + ".version", bytes, 0644, ec) == Replaced::OnDisk;
    if (ec != std::errc::no_such_file_or_directory)
        return false; // an unreadable record neither replaces nor removes the target's
    // No record at the source: the target keeps none either.
    ec.clear();
    if (::unlink((to + ".version").c_str()) != 0 && errno != ENOENT) {
        ec = Errno();
        return false;
    }
    return true;
}

namespace {

bool SyncFolderOf(const std::string& file, std::error_code& ec) {
    const std::string folder = std::filesystem::path(file).parent_path().string();
    return SyncFolder(folder.empty() ? "." : folder, ec);
}

} // namespace

bool MoveFileVersion_sys(const std::string& from, const std::string& to, std::error_code& ec) {
    ec.clear();
    if (::rename((from + ".version").c_str(), (to + ".version").c_str()) != 0) {
        if (errno != ENOENT) {
            ec = Errno();
            return false;
        }
        // With no record to move, any stale record at the target is removed, so it never describes
        // the moved file.
        return RemoveFileVersion_sys(to, ec);
    }
    // Both folders are flushed, since a rename changes each of them.
    return SyncFolderOf(from, ec) && SyncFolderOf(to, ec);
}

bool RemoveFileVersion_sys(const std::string& file, std::error_code& ec) {
    ec.clear();
    if (::unlink((file + ".version").c_str()) != 0) {
        if (errno == ENOENT)
            return true;
        ec = Errno();
        return false;
    }
    return SyncFolderOf(file, ec);
}

} // namespace platform
