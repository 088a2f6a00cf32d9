// The self-update end to end: a program of ours, started from a temporary
// folder, updates itself from the loopback update service (HTTPS, the test
// CA) and ends; its restart command puts the new build in place and starts
// it. Also when the program file cannot be moved aside (a folder holds its
// "_old" name), so that the command copies the new build in after the end;
// and that a server time the file cannot carry exactly, or a program file the
// user may not move, never starts the update over and over.
#include "framework/platform/FileShare.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/OpenFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestPki.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::HttpScript;
using testsupport::ReadBytes;

namespace {

std::string ServerTime(std::time_t t) {
    char buf[64];
    std::tm tm{};
    ::localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "DateTime: %d.%m.%Y %H:%M:%S", &tm);
    return buf;
}

std::time_t WriteTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

} // namespace

class SelfUpdate : public testing::Test {
protected:
    static constexpr const char* kHost = "update.tovan.test";

    void SetUp() override {
        fs::create_directories(folder_);
        fs::copy_file(DBC_SELFUPDATE_APP, program_);
        newBuild_ = ReadBytes(program_) + "\nDBC-SELFUPDATE-NEW-BUILD\n";
        server_.Script("/GetVersion", HttpScript().Body(ServerTime(serverTime_)));
        server_.Script("/GetFileHash", HttpScript().Body("Hash: " + testsupport::Crc32Text(newBuild_)));
        server_.Script("/ExeFiles/updapp", HttpScript().Body(newBuild_));
    }

    // The old build started, through the prefix (setpriv) when given.
    testsupport::HelperProcess Launch(std::vector<std::string> env = {}, std::vector<std::string> prefix = {}) {
        env.insert(env.end(),
                   {"DBC_UPDATE_URL=" + server_.Url(kHost), "DBC_UPDATE_CA=" + pki_.RootFile(),
                    "DBC_UPDATE_HOST=" + std::string(kHost) + ":" + std::to_string(server_.Port()) + ":127.0.0.1",
                    "DBC_UPDATE_MARK=" + mark_, "DBC_UPDATE_WAIT_MS=1000"});
        prefix.push_back(program_);
        return testsupport::HelperProcess(prefix, env);
    }

    // Runs the old build; its exit status.
    std::optional<int> Start(std::vector<std::string> env = {}, std::vector<std::string> prefix = {}) {
        testsupport::HelperProcess app = Launch(std::move(env), std::move(prefix));
        oldPid_ = app.pid();
        return app.WaitExit(60s);
    }

    // Waits for that many builds to have found nothing to update ("end" in
    // the mark) and for the command file to be gone.
    void WaitForEnds(size_t ends) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline &&
               (MarkLines("end ").size() < ends || fs::exists(folder_ + "updself.sh")))
            std::this_thread::sleep_for(100ms);
    }

    // Runs the old build and waits for the new one to have found nothing to
    // update and the command file to be gone.
    void RunUpdate(const std::vector<std::string>& env = {}, const std::vector<std::string>& prefix = {}) {
        EXPECT_EQ(Start(env, prefix), 0) << ReadBytes(mark_);
        WaitForEnds(1);
    }

    // The mark's lines that begin so.
    std::vector<std::string> MarkLines(const std::string& head) const {
        std::vector<std::string> lines;
        std::istringstream in(ReadBytes(mark_));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(head, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // The programs' log lines (old and new build), without time and thread.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        for (const auto& e : fs::directory_iterator(folder_ + "Logs"))
            for (const auto& l : testsupport::ReadLogMessages(e.path()))
                lines.push_back(l);
        return lines;
    }
    bool Logged(const std::string& line) const {
        const auto lines = Log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The new build with the old one's mode.
    void ExpectTheNewBuildInPlace(fs::perms mode = fs::status(DBC_SELFUPDATE_APP).permissions()) {
        EXPECT_EQ(ReadBytes(program_), newBuild_);
        EXPECT_EQ(WriteTime(program_), serverTime_) << "the server's time, so it is not fetched again";
        EXPECT_TRUE(fs::status(program_).permissions() == mode);
        const std::string mark = ReadBytes(mark_);
        EXPECT_EQ(mark.rfind("old " + std::to_string(oldPid_) + "\nnew ", 0), 0u) << mark;
        EXPECT_EQ(std::count(mark.begin(), mark.end(), '\n'), 3) << "old, new, end: " << mark;
        EXPECT_EQ(mark.find("error"), std::string::npos) << mark;
        EXPECT_FALSE(fs::exists(folder_ + "updself.sh"));
        EXPECT_FALSE(fs::exists(folder_ + "updapp_tmp"));
        EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 1) << "the new build found nothing to update";
        EXPECT_EQ(server_.Hits("/GetVersion"), 2);
    }

    // nobody reaches the folder, reads the CA and writes the mark (root
    // owns the rest until a test hands it over).
    void LetNobodyIn() {
        fs::permissions(root_.path(), fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(pki_.RootFile(), fs::perms::others_read, fs::perm_options::add);
        testsupport::WriteBytes(mark_, "");
        fs::permissions(mark_,
                        fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    }
    static constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    static inline const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                                              "--clear-groups"};

    testsupport::TempDir root_;
    testsupport::TestPki pki_{root_.path()};
    testsupport::TestHttpServer server_{"127.0.0.1", pki_.Leaf(kHost, {kHost}), {&pki_.Intermediate()}};
    std::string folder_ = root_ / "app/";
    std::string program_ = folder_ + "updapp";
    std::string mark_ = root_ / "mark";
    std::string newBuild_;
    std::time_t serverTime_ = std::time(nullptr) - 86400;
    int oldPid_ = 0;
};

TEST_F(SelfUpdate, TheProgramReplacesItselfAndTheNewBuildRuns) {
    RunUpdate();
    ExpectTheNewBuildInPlace();
    EXPECT_FALSE(fs::exists(folder_ + "updapp_old"));
    EXPECT_TRUE(Logged("Info: T_File.FileRename: Успешно выполнено переименование " + program_ + "_tmp в " + program_));
    EXPECT_TRUE(Logged("Обновление прошло успешно, завершаем себя"));
    EXPECT_TRUE(Logged("No need update for updapp")) << "the new build's check";
}

TEST_F(SelfUpdate, WhenTheProgramCannotBeMovedAsideTheCommandCopiesItIn) {
    fs::create_directories(folder_ + "updapp_old/kept");
    RunUpdate();
    ExpectTheNewBuildInPlace();
    EXPECT_TRUE(fs::exists(folder_ + "updapp_old/kept")) << "the folder in the way is not ours to remove";
    EXPECT_TRUE(Logged("Warning: T_File.FileRename: Переименование " + program_ + " в " + program_ +
                       "_old отклонено, так как файл " + program_ + "_old уже существует."));
}

// Daylight saving in Berlin: the server's 02:30 of 31.03.2024 does not exist
// here and the file gets 03:30; the new build takes that for the server's
// time and does not update again.
TEST_F(SelfUpdate, AServerTimeInTheDaylightSavingGapUpdatesOnce) {
    serverTime_ = 1711848600; // 01:30 UTC, 03:30 in Berlin
    server_.Script("/GetVersion", HttpScript().Body("DateTime: 31.03.2024 02:30:00"));
    RunUpdate({"TZ=Europe/Berlin"});
    ExpectTheNewBuildInPlace();
    EXPECT_TRUE(Logged("No need update for updapp"));
}

// A time the file system cannot hold (ext4 ends in 2446) would make every
// start update again: the update stops before the swap instead.
TEST_F(SelfUpdate, AServerTimeTheFileCannotCarryStopsBeforeTheSwap) {
    std::tm tm{};
    tm.tm_year = 2500 - 1900;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    const std::time_t far = std::mktime(&tm);
    const std::string probe = root_ / "probe";
    testsupport::WriteBytes(probe, "");
    const timespec times[2] = {{far, 0}, {far, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, probe.c_str(), times, 0), 0);
    if (WriteTime(probe) == far)
        GTEST_SKIP() << "this file system holds the year 2500";
    const std::string original = ReadBytes(program_);
    server_.Script("/GetVersion", HttpScript().Body("DateTime: 01.01.2500 00:00:00"));
    EXPECT_EQ(Start(), 3);
    const std::string mark = ReadBytes(mark_);
    const std::string error = "old " + std::to_string(oldPid_) + "\nerror Время файла обновления " + program_ +
                              "_tmp не удалось установить точно: ";
    EXPECT_EQ(mark.rfind(error, 0), 0u) << mark;
    EXPECT_NE(mark.find(" вместо 01.01.2500 00:00:00, для повтора обновления нужно перезапустить программу\n"),
              std::string::npos)
        << mark;
    EXPECT_EQ(ReadBytes(program_), original);
    EXPECT_FALSE(fs::exists(folder_ + "updself.sh"));
    EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 1);
}

// A sticky folder (1777) holding another user's program file: the user who
// runs it may not move it, and the command could not either. That is a
// failure with its text, and no restart of the old build. Shown for real as
// nobody, which needs root.
TEST_F(SelfUpdate, AProgramFileTheUserMayNotMoveIsAFailureNotARestart) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own the program file and to become nobody";
    LetNobodyIn();
    fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
    const std::string original = ReadBytes(program_);

    EXPECT_EQ(Start({}, kAsNobody), 3);
    EXPECT_EQ(ReadBytes(mark_), "old " + std::to_string(oldPid_) + "\nerror Не удалось переместить файл программы " +
                                    program_ + " в " + program_ +
                                    "_old, для повтора обновления нужно перезапустить программу\n");
    EXPECT_EQ(ReadBytes(program_), original);
    struct stat st {};
    ASSERT_EQ(::stat(program_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_FALSE(fs::exists(folder_ + "updself.sh")) << "no restart command";
    EXPECT_FALSE(Logged("Обновление прошло успешно, завершаем себя"));
    EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 1);
}

// A program file installed without write permission (0555) in the user's own
// folder: the user may replace it, and the new build keeps that mode. Its
// time is set before, as setting it opens the file for writing. Shown as
// nobody, for whom the mode counts, which needs root.
TEST_F(SelfUpdate, AReadOnlyProgramFileIsUpdatedAndStaysReadOnly) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become nobody";
    LetNobodyIn();
    for (const std::string& path : {folder_, program_})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    fs::permissions(program_, kReadOnly);

    RunUpdate({}, kAsNobody);
    ExpectTheNewBuildInPlace(kReadOnly);
    EXPECT_FALSE(fs::exists(folder_ + "updapp_old"));
}

// What a failed update of that read-only program left: "<name>_tmp" with the
// mode already copied (0555). Its owner may remove it, so the next start
// updates instead of calling it busy.
TEST_F(SelfUpdate, ALeftoverReadOnlyTemporaryFileDoesNotStopTheNextUpdate) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become nobody";
    LetNobodyIn();
    testsupport::WriteBytes(folder_ + "updapp_tmp", "a build of a failed update");
    for (const std::string& path : {folder_, program_, folder_ + "updapp_tmp"})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    fs::permissions(program_, kReadOnly);
    fs::permissions(folder_ + "updapp_tmp", kReadOnly);

    RunUpdate({}, kAsNobody);
    ExpectTheNewBuildInPlace(kReadOnly);
}

// A leftover "<name>_old" of another user in a sticky folder (1777): the user
// who updates may not remove it, so neither the swap nor the command that
// copies the new build in could be trusted. A failure before anything is
// fetched, whoever owns the program file; no restart. Shown for real as
// nobody, which needs root.
TEST_F(SelfUpdate, AnOldFileTheUserMayNotRemoveIsAFailureBeforeTheDownload) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own the files and to become nobody";
    LetNobodyIn();
    fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
    testsupport::WriteBytes(folder_ + "updapp_old", "root's leftover");
    for (const uid_t owner : {0u, 65534u}) {
        SCOPED_TRACE("the program file's owner: " + std::to_string(owner));
        ASSERT_EQ(::chown(program_.c_str(), owner, owner), 0);
        testsupport::WriteBytes(mark_, "");
        const std::string original = ReadBytes(program_);

        EXPECT_EQ(Start({}, kAsNobody), 3);
        EXPECT_EQ(ReadBytes(mark_), "old " + std::to_string(oldPid_) + "\nerror Не удалось удалить файл " + program_ +
                                        "_old прошлого обновления: операция не разрешена, для повтора обновления "
                                        "нужно перезапустить программу\n");
        EXPECT_EQ(ReadBytes(program_), original);
        EXPECT_EQ(ReadBytes(folder_ + "updapp_old"), "root's leftover");
        EXPECT_FALSE(fs::exists(folder_ + "updapp_tmp"));
        EXPECT_FALSE(fs::exists(folder_ + "updself.sh")) << "no restart command";
        EXPECT_FALSE(Logged("Обновление прошло успешно, завершаем себя"));
        EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 0);
    }
}

// Two copies that start together and both see the update: one fetches,
// swaps and restarts; the other waits for it and then finds the program file
// current. The test holds the update's lock until both have reached it, so
// both decided to update before either could. Also when a folder holds the
// "_old" name: then the command copies the new build in after the updater's
// end, and holds the lock until it has.
class SelfUpdateRace : public SelfUpdate, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Forms, SelfUpdateRace, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "CopiedInByTheCommand" : "MovedAside";
                         });

TEST_P(SelfUpdateRace, TwoCopiesThatSeeTheUpdateTogetherUpdateOnce) {
    if (GetParam())
        fs::create_directories(folder_ + "updapp_old/kept");
    const fs::perms mode = fs::status(program_).permissions();
    const std::string lock = folder_ + "updapp.updlock";
    std::error_code ec;
    platform::UniqueFd held = platform::OpenExclusive(lock, O_RDWR | O_CREAT, 0644, ec);
    ASSERT_TRUE(held) << ec.message();
    testsupport::HelperProcess first = Launch();
    testsupport::HelperProcess second = Launch();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    auto waiting = [&lock](testsupport::HelperProcess& app) {
        return !app.Running() || testsupport::OpenCount(app.pid(), lock) > 0;
    };
    while (std::chrono::steady_clock::now() < deadline && !(waiting(first) && waiting(second)))
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(first.Running() && second.Running()) << "both wait: " << ReadBytes(mark_);
    held.reset();
    EXPECT_EQ(first.WaitExit(60s), 0);
    EXPECT_EQ(second.WaitExit(60s), 0);
    WaitForEnds(2);

    EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 1) << "one download";
    EXPECT_EQ(ReadBytes(program_), newBuild_);
    EXPECT_EQ(WriteTime(program_), serverTime_);
    EXPECT_TRUE(fs::status(program_).permissions() == mode) << "the program file can still be started";
    const std::string mark = ReadBytes(mark_);
    EXPECT_EQ(MarkLines("old ").size(), 2u) << mark;
    EXPECT_EQ(MarkLines("new ").size(), 1u) << "one restart: " << mark;
    EXPECT_EQ(MarkLines("end ").size(), 2u) << "the copy that waited, and the new build: " << mark;
    EXPECT_EQ(mark.find("error"), std::string::npos) << mark;
    const auto log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Обновление прошло успешно, завершаем себя"), 1) << "one swap";
    EXPECT_EQ(std::count(log.begin(), log.end(), "No need update for updapp"), 2);
    EXPECT_FALSE(fs::exists(folder_ + "updapp_tmp"));
    EXPECT_FALSE(fs::exists(folder_ + "updself.sh"));
    EXPECT_TRUE(fs::exists(lock)) << "the lock file stays for the next update";
}
