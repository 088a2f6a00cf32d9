#include "framework/http/UpdSelfLock.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemErrorText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kPoll{100};

// What a name that is no regular file is, in the user's words; empty for a
// regular file.
std::string OtherKind(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    if (S_ISLNK(mode))
        return "символическая ссылка";
    if (S_ISFIFO(mode))
        return "именованный канал";
    if (S_ISDIR(mode))
        return "папка";
    if (S_ISSOCK(mode))
        return "сокет";
    return "устройство";
}

TUpdSelfLock Refused(const std::string& lockFile, const std::string& kind) {
    return {TUpdSelfLock::State::Refused, {},
            "Файл блокировки обновления " + lockFile + " не является обычным файлом (" + kind + ")"};
}

// The reason in the user's words; the system's own goes to the log.
TUpdSelfLock Failed(const std::string& what, const std::error_code& ec) {
    WriteLog("Error: TakeUpdSelfLock: " + what + ": " + ec.message());
    return {TUpdSelfLock::State::Failed, {}, what + ": " + platform::SystemErrorText(ec)};
}

} // namespace

TUpdSelfLock TakeUpdSelfLock(const std::string& lockFile, std::chrono::milliseconds wait) {
    // In a shared sticky folder another user may have put anything under the
    // name: a FIFO would block a read-only open until someone writes to it,
    // a device open has effects of its own. Such a name is refused before the
    // open, and after it by what the descriptor is, should it have been
    // swapped meanwhile; O_NONBLOCK keeps the open itself from waiting.
    struct stat st {};
    if (::lstat(lockFile.c_str(), &st) == 0)
        if (const std::string kind = OtherKind(st.st_mode); !kind.empty())
            return Refused(lockFile, kind);
    // Opened for writing where it may be: on NFS flock is a byte-range lock,
    // which wants a descriptor open for writing. Locally read-only is enough,
    // so a file another user made (0644) serves too; a sticky folder may
    // refuse O_CREAT on it (protected_regular).
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK;
    std::error_code ec;
    const auto refused = [&ec] {
        return ec == std::errc::permission_denied || ec == std::errc::read_only_file_system;
    };
    platform::UniqueFd fd = platform::OpenFd(lockFile, O_RDWR | O_CREAT | kFlags, 0644, ec);
    if (!fd && refused())
        fd = platform::OpenFd(lockFile, O_RDONLY | O_CREAT | kFlags, 0644, ec);
    if (!fd && refused())
        fd = platform::OpenFd(lockFile, O_RDONLY | kFlags, 0, ec);
    if (!fd) {
        if (::lstat(lockFile.c_str(), &st) == 0)
            if (const std::string kind = OtherKind(st.st_mode); !kind.empty())
                return Refused(lockFile, kind);
        return Failed("Не удалось открыть файл блокировки обновления " + lockFile, ec);
    }
    if (::fstat(fd.get(), &st) != 0) {
        ec = platform::Errno();
        return Failed("Не удалось открыть файл блокировки обновления " + lockFile, ec);
    }
    if (!S_ISREG(st.st_mode))
        return Refused(lockFile, OtherKind(st.st_mode));
    // flock has no time-out of its own: tried again until the wait has passed.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!platform::TryFlock(fd.get(), LOCK_EX, ec)) {
        if (ec == std::errc::resource_unavailable_try_again && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kPoll);
            continue;
        }
        if (ec == std::errc::resource_unavailable_try_again)
            return {TUpdSelfLock::State::Busy, {}, {}};
        return Failed("Не удалось захватить блокировку обновления (файл " + lockFile + ")", ec);
    }
    return {TUpdSelfLock::State::Held, std::move(fd), {}};
}
