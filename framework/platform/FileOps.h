#pragma once
// File operations that Windows does in one call and that must be just as
// safe here: copy and move never replace an existing name (O_EXCL,
// RENAME_NOREPLACE), keep mode, owner and write time, and leave no partial
// target behind; a folder tree is removed without following links; a file is
// replaced as a whole, so a reader never sees it half written. A copy counts
// only when it holds the whole source, and a flush that fails where a call
// promises the disk fails the call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Something has the name: a file, a folder or a link, dangling or not.
bool NameExists(const std::string& path);

// A folder, not a link to one: a link is replaced or removed, never entered.
bool IsRealFolder(const std::string& path);

// Copies a file to a name that must not exist. The source is held with an
// exclusive flock during the copy, so a database that a server holds is
// refused (resource_unavailable_try_again) and none can open it meanwhile.
// The copy and its name are on disk when it returns. A source that gives
// fewer bytes than its size fails it with SourceEndedEarly.
bool CopyFileNoReplace(const std::string& from, const std::string& to, std::error_code& ec);
// The same for a working copy that nothing needs after a power failure (its
// owner removes it then): left to the system to write back, not flushed.
bool CopyScratchFileNoReplace(const std::string& from, const std::string& to, std::error_code& ec);

// Renames to a name that must not exist, in one file system only (across
// them ec is std::errc::cross_device_link): only the name moves, so a
// process that holds the file open keeps it, under its new name.
bool RenameNoReplace(const std::string& from, const std::string& to, std::error_code& ec);

// Renames to a name that must not exist; across file systems the file is
// copied as above and the source removed only once the copy and its name are
// on disk.
bool MoveFileNoReplace(const std::string& from, const std::string& to, std::error_code& ec);

// Swaps the two names in one step (renameat2 RENAME_EXCHANGE): neither name
// is ever without an entry. False with ec set when it could not; ec is
// std::errc::operation_not_supported where the file system or kernel has no
// such swap.
bool ExchangeNames(const std::string& a, const std::string& b, std::error_code& ec);

// Removes the folder and everything below it. Links are removed, never
// followed; a link given as the folder itself is removed as a link.
bool RemoveTree(const std::string& path, std::error_code& ec);

// Makes a new folder, readable by its owner only, named prefix followed by a
// random part of kUniquePartLength characters that no other caller gets;
// returns its name, empty with ec set when it cannot be made.
inline constexpr size_t kUniquePartLength = 6;
std::string MakeUniqueFolder(const std::string& prefix, std::error_code& ec);

// Writes the bytes to a new file next to path, then renames it over path:
// readers of the old file keep the old content, a link at path is replaced,
// not written through. The file is on disk before the rename. The answer
// tells what the name holds afterwards: a caller that keeps what it wrote
// in memory follows the name, and still reports a rename that may not
// survive a power failure. Mode kKeepMode keeps the replaced file's
// permissions (0644 when there was none).
inline constexpr int kKeepMode = -1;
enum class Replaced {
    No,         // the name holds what it held; ec says why
    OnDisk,     // the new content is under the name, the rename on disk
    NotFlushed, // the new content is under the name, but its folder's flush failed (ec)
};
Replaced ReplaceFileContent(const std::string& path, std::string_view bytes, int mode, std::error_code& ec);

// Puts what was written to the file, or what was renamed in or out of the
// folder, on disk (fsync): it survives a power failure once this returns.
bool SyncFile(const std::string& path, std::error_code& ec);
bool SyncFolder(const std::string& folder, std::error_code& ec);

// What tells a file apart from any other on the machine while it lives
// (device and inode stay with a rename in its file system), and its size.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
};
// The identity of the file at path (a link followed); ec set when there is none.
bool IdentifyFile(const std::string& path, FileIdentity& id, std::error_code& ec);

// The failure of a copy whose source ended before its size: it shrank during
// the copy, or its file system reports a size it does not deliver.
std::error_code SourceEndedEarly();

// Bytes free for the calling user on the file system that holds path;
// ec set when the path does not exist.
int64_t FreeBytes(const std::string& path, std::error_code& ec);
// The unit that file system hands out room in (a file takes whole units);
// ec set when the path does not exist.
int64_t AllocationUnit(const std::string& path, std::error_code& ec);

} // namespace platform
