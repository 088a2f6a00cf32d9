/*
 * Counts the entries of /proc/<pid>/fd whose target has the same device and inode as path. If the
 * fd folder cannot be opened or read, the loop ends with the count so far.
 */
#include "tests/support/OpenFiles.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace testsupport {

int OpenCount(int pid, const std::string& path) {
    struct stat file {};
    // A missing file gives 0.
    if (::stat(path.c_str(), &file) != 0)
        return 0;
    int count = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
         it.increment(ec)) {
        struct stat held {};
        // stat follows the descriptor's link to the open file itself.
        if (::stat(it->path().c_str(), &held) == 0 && held.st_dev == file.st_dev && held.st_ino == file.st_ino)
            ++count;
    }
    return count;
}

} // namespace testsupport
