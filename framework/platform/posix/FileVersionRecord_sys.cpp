#include "framework/platform/FileVersionRecord.h"

#include "framework/platform/FileOps.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace platform {

bool CopyFileVersion_sys(const std::string& from, const std::string& to, std::error_code& ec) {
    ec.clear();
    std::ifstream in(from + ".version", std::ios::binary);
    if (!in) {
        if (::unlink((to + ".version").c_str()) != 0 && errno != ENOENT) {
            ec.assign(errno, std::generic_category());
            return false;
        }
        return true;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReplaceFileContent(to + ".version", bytes, 0644, ec);
}

} // namespace platform
