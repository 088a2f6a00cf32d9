/*
 * Asks the kernel's access checks whether a file may be run, or may be replaced where it lies.
 */
#include "framework/platform/FileAccess.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool MayExecute(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool MayReplace(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // Replacing needs write access to the file, and write and search access to its folder; a bare
    // name's folder is the current one.
    return ::access(path.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace platform
