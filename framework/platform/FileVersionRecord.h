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

} // namespace platform
