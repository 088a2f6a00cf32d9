// The self-update's lock file when another user left something else under
// its name (a shared sticky folder): a FIFO, a link or a folder is refused
// at once with its reason, never opened to wait on, whether it was there
// when the name was first looked at or put there right after (the shim
// swaps it in as that look returns). The call runs in a child that may not
// write the name (as nobody when the test is root), so that the read-only
// open a FIFO would block is reached; the child is killed only if it hangs,
// as a guard, not as a measure of time.
#include "framework/http/UpdSelfLock.h"
#include "tests/support/TempDir.h"
#include "tests/support/faultshim/FaultShim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kNobody = 65534;
constexpr int kHangGuardMs = 60000;

struct Outcome {
    bool returned = false;
    std::string text; // the state's number and the reason
};

// Runs TakeUpdSelfLock in a child without the right to write the lock file.
Outcome TakeInChild(const std::string& lockFile) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        const bool dropped = ::geteuid() != 0 || (::setresgid(kNobody, kNobody, kNobody) == 0 &&
                                                   ::setresuid(kNobody, kNobody, kNobody) == 0);
        if (!dropped)
            ::_exit(3);
        const TUpdSelfLock lock = TakeUpdSelfLock(lockFile, std::chrono::milliseconds(0));
        const std::string text = std::to_string(static_cast<int>(lock.state)) + " " + lock.reason;
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    Outcome outcome;
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, kHangGuardMs) == 1) {
        char buf[1024];
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0)
            outcome.text.append(buf, static_cast<size_t>(n));
        outcome.returned = true;
    } else {
        ::kill(pid, SIGKILL);
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return outcome;
}

// The lock file's folder, open to all and sticky, as a shared one is.
std::string SharedFolder(const testsupport::TempDir& dir, const std::string& name) {
    const std::string folder = dir / name + "/";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
    return folder;
}

struct OtherThing {
    const char* name;
    std::function<void(const std::string& lockFile, const std::string& folder)> make;
    const char* kind;
};

} // namespace

TEST(UpdSelfLock, ANameThatIsNoRegularFileIsRefusedAtOnce) {
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const OtherThing things[] = {
        // Readable by all, written by none: the child's open falls back to read-only.
        {"fifo",
         [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0444), 0); },
         "именованный канал"},
        {"link",
         [](const std::string& lock, const std::string& folder) { fs::create_symlink(folder + "target", lock); },
         "символическая ссылка"},
        {"folder", [](const std::string& lock, const std::string&) { fs::create_directory(lock); }, "папка"},
    };
    for (const OtherThing& thing : things) {
        SCOPED_TRACE(thing.name);
        const std::string folder = SharedFolder(dir, thing.name);
        const std::string lock = folder + "app.updlock";
        thing.make(lock, folder);
        const Outcome outcome = TakeInChild(lock);
        ASSERT_TRUE(outcome.returned) << "the call hung on the lock file";
        EXPECT_EQ(outcome.text, std::to_string(static_cast<int>(TUpdSelfLock::State::Refused)) +
                                    " Файл блокировки обновления " + lock + " не является обычным файлом (" +
                                    thing.kind + ")");
        EXPECT_FALSE(fs::exists(folder + "target")) << "created through the link";
    }
}

// A regular file when first looked at, then swapped for a FIFO or a link by
// the user that owns it (the child itself): the open neither waits on the
// FIFO nor follows the link, and what it opened is refused.
TEST(UpdSelfLock, ANameSwappedAfterItsFirstLookIsRefusedToo) {
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const struct {
        const char* name;
        int (*make)(const char* temp, const char* target);
        const char* kind;
    } swaps[] = {
        {"fifo", [](const char* temp, const char*) { return ::mkfifo(temp, 0444); }, "именованный канал"},
        {"link", [](const char* temp, const char* target) { return ::symlink(target, temp); },
         "символическая ссылка"},
    };
    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.name);
        const std::string folder = SharedFolder(dir, swap.name);
        const std::string lock = folder + "app.updlock";
        const std::string temp = folder + "swapped";
        const std::string target = folder + "target";
        { std::ofstream(lock).put('x'); }
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
        }
        const auto make = swap.make;
        const testsupport::FaultShim swapIn(testsupport::Fault::AfterLstat, lock, [=] {
            if (make(temp.c_str(), target.c_str()) != 0 || ::rename(temp.c_str(), lock.c_str()) != 0)
                ::_exit(4);
        });
        const Outcome outcome = TakeInChild(lock);
        ASSERT_TRUE(outcome.returned) << "the call hung on the lock file";
        EXPECT_EQ(outcome.text, std::to_string(static_cast<int>(TUpdSelfLock::State::Refused)) +
                                    " Файл блокировки обновления " + lock + " не является обычным файлом (" +
                                    swap.kind + ")");
        EXPECT_FALSE(fs::exists(target)) << "created through the link";
    }
}
