#include "framework/http/UpdSelfLock.h"

#include "framework/platform/FileShare.h"

#include <fcntl.h>
#include <sys/file.h>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kPoll{100};

} // namespace

platform::UniqueFd TakeUpdSelfLock(const std::string& lockFile, std::chrono::milliseconds wait, std::error_code& ec) {
    // Opened for writing where it may be: on NFS flock is a byte-range lock,
    // which wants a descriptor open for writing. Locally read-only is enough,
    // so a file another user made (0644) serves too; a sticky folder may
    // refuse O_CREAT on it (protected_regular).
    const auto refused = [&ec] {
        return ec == std::errc::permission_denied || ec == std::errc::read_only_file_system;
    };
    platform::UniqueFd fd = platform::OpenFd(lockFile, O_RDWR | O_CREAT | O_NOFOLLOW, 0644, ec);
    if (!fd && refused())
        fd = platform::OpenFd(lockFile, O_RDONLY | O_CREAT | O_NOFOLLOW, 0644, ec);
    if (!fd && refused())
        fd = platform::OpenFd(lockFile, O_RDONLY | O_NOFOLLOW, 0, ec);
    if (!fd)
        return fd;
    // flock has no time-out of its own: tried again until the wait has passed.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!platform::TryFlock(fd.get(), LOCK_EX, ec)) {
        if (ec != std::errc::resource_unavailable_try_again || std::chrono::steady_clock::now() >= deadline)
            return {};
        std::this_thread::sleep_for(kPoll);
    }
    ec.clear();
    return fd;
}
