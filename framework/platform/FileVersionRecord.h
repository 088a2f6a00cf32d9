#pragma once
// A file's "FileVersion" travels with the file: Windows keeps it inside the
// binary's version resource, so a copy carries it; here it is the sidecar
// "<file>.version" (see SystemInfo.h), which must be carried beside the file
// whenever a library is put in place under another name or folder.
#include <string>
#include <system_error>

namespace platform {

// Gives `to` the version record of `from` (the sidecar replaced as a whole;
// removed when `from` has none). Nothing to do where the version lives in
// the file itself.
bool CopyFileVersion_sys(const std::string& from, const std::string& to, std::error_code& ec);

// Moves the version record of `from` to `to` (renamed: it needs no room on
// the disk; `to` keeps none when `from` has none) and puts the move on
// disk, so that a file put under from's name next is never taken for the
// version the record names. Removes the record of `file`, on disk too.
// Nothing to do where the version lives in the file itself.
bool MoveFileVersion_sys(const std::string& from, const std::string& to, std::error_code& ec);
bool RemoveFileVersion_sys(const std::string& file, std::error_code& ec);

} // namespace platform
