/*
 * Lists the processes that have a file open. Each descriptor that ForEachOpenDescriptor walks is
 * matched to the file by device and inode, and a match records the process together with the path
 * of its executable.
 */
#include "framework/platform/FileHolders.h"

#include "framework/platform/posix/ProcDescriptors.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::vector<FileHolder> FileHolders(const std::string& path) {
    std::vector<FileHolder> holders;
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return holders;
    // stat of a descriptor follows it to what it is open on, without opening it.
    ForEachOpenDescriptor([&](int pid, int fdFolder, const char* name) {
        struct stat st {};
        if (::fstatat(fdFolder, name, &st, 0) != 0 || st.st_dev != file.st_dev || st.st_ino != file.st_ino)
            return true;
        char exe[PATH_MAX];
        const std::string link = "/proc/" + std::to_string(pid) + "/exe";
        const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe);
        // A failed readlink leaves the executable's name empty, and so does one that fills the
        // whole buffer and may have been cut short.
        holders.push_back({pid, n > 0 && static_cast<size_t>(n) < sizeof exe ? std::string(exe, static_cast<size_t>(n))
                                                                            : std::string()});
        return false; // each process once
    });
    return holders;
}

} // namespace platform
