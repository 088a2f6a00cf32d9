#include "framework/platform/FileHolders.h"

#include "framework/platform/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

// stat of /proc/<pid>/fd/<n> follows the descriptor to what it is open on,
// without opening it.
bool HasOpen(int pid, const struct stat& file) {
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    const int fd = ::open(fdDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false; // another user's, or ended
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        if (e->d_name[0] != '.' && ::fstatat(fd, e->d_name, &st, 0) == 0 && st.st_dev == file.st_dev &&
            st.st_ino == file.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::vector<FileHolder> FileHolders(const std::string& path) {
    std::vector<FileHolder> holders;
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return holders;
    std::vector<ProcessEntry> processes;
    try {
        processes = ListProcesses();
    } catch (const std::system_error&) {
        return holders; // no /proc: nobody can be named
    }
    for (const ProcessEntry& p : processes)
        if (HasOpen(p.pid, file))
            holders.push_back({p.pid, p.exe});
    return holders;
}

} // namespace platform
