#include "framework/platform/InstanceLock.h"

#include "framework/platform/FileShare.h"
#include "framework/platform/MachineRoot.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace platform {

std::string InstanceLockPath(const std::string& name) {
    std::string file = name;
    for (char& ch : file)
        if (ch == '/')
            ch = '_';
    return MachineRoot() + "run/lock/" + file + ".lock";
}

UniqueFd TryInstanceLock(const std::string& name, std::error_code& ec) {
    const std::string path = InstanceLockPath(name);
    std::error_code dirEc;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), dirEc);
    // The file is never removed: removing it would let a third copy lock a new
    // file while the second still holds the old one.
    UniqueFd fd = OpenExclusive(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0644, ec);
    if (!fd && ec == std::errc::permission_denied) // another user's file in the sticky /run/lock
        fd = OpenExclusive(path, O_RDONLY | O_NOFOLLOW, 0, ec);
    if (fd && ::ftruncate(fd.get(), 0) == 0) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        std::error_code writeEc;
        WriteAll(fd.get(), pid.data(), pid.size(), writeEc); // for people looking; the lock is what counts
    }
    return fd;
}

} // namespace platform
