/*
 * Walks /proc and treats only all-digit entry names as pids. For each one it opens that pid's fd
 * folder and passes every entry not starting with '.' to visit, leaving that pid early when visit
 * returns false.
 */
#include "framework/platform/posix/ProcDescriptors.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool Numeric(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

} // namespace

void ForEachOpenDescriptor(const std::function<bool(int pid, int fdFolder, const char* name)>& visit) {
    const DirHandle proc(::opendir("/proc"));
    if (!proc)
        return;
    while (const dirent* p = ::readdir(proc.get())) {
        if (!Numeric(p->d_name))
            continue;
        const int pid = std::atoi(p->d_name);
        const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
        // A process that has ended, or that this program may not inspect, fails to open here and
        // is skipped.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // On success fdopendir takes over fd, so DirHandle closes it; only a failed fdopendir
        // needs the manual close.
        DirHandle fds(::fdopendir(fd));
        if (!fds) {
            ::close(fd);
            continue;
        }
        // fd stays open through the whole inner loop so visit can pass it to the *at calls.
        while (const dirent* f = ::readdir(fds.get()))
            if (f->d_name[0] != '.' && !visit(pid, fd, f->d_name))
                break;
    }
}

} // namespace platform
