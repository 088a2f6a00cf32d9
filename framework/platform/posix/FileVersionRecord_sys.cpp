#include "framework/platform/FileVersionRecord.h"

#include "framework/platform/FileOps.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

bool CopyFileVersion_sys(const std::string& from, const std::string& to, std::error_code& ec) {
    std::string bytes;
    if (ReadFileBytes(from + ".version", bytes, ec))
        return ReplaceFileContent(to + ".version", bytes, 0644, ec);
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

} // namespace platform
