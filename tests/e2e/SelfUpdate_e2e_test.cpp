// The self-update end to end: a program of ours, started from a temporary
// folder, updates itself from the loopback update service (HTTPS, the test
// CA) and ends; its restart command puts the new build in place and starts
// it. Also when the program file cannot be moved aside (a folder holds its
// "_old" name), so that the command copies the new build in after the end;
// and that a server time the file cannot carry exactly, or a program file the
// user may not move, never starts the update over and over.
#include "tests/support/FileBytes.h"
#include "tests/support/HelperProcess.h"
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

    // Runs the old build, through the prefix (setpriv) when given; its exit
    // status.
    std::optional<int> Start(std::vector<std::string> env = {}, std::vector<std::string> prefix = {}) {
        env.insert(env.end(),
                   {"DBC_UPDATE_URL=" + server_.Url(kHost), "DBC_UPDATE_CA=" + pki_.RootFile(),
                    "DBC_UPDATE_HOST=" + std::string(kHost) + ":" + std::to_string(server_.Port()) + ":127.0.0.1",
                    "DBC_UPDATE_MARK=" + mark_, "DBC_UPDATE_WAIT_MS=1000"});
        prefix.push_back(program_);
        testsupport::HelperProcess app(prefix, env);
        oldPid_ = app.pid();
        return app.WaitExit(60s);
    }

    // Runs the old build and waits for the new one to have found nothing to
    // update and the command file to be gone.
    void RunUpdate(const std::vector<std::string>& env = {}, const std::vector<std::string>& prefix = {}) {
        EXPECT_EQ(Start(env, prefix), 0) << ReadBytes(mark_);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        auto newBuildEnded = [this] {
            const std::string mark = ReadBytes(mark_);
            const size_t started = mark.find("\nnew ");
            return started != std::string::npos && mark.find("\nend ", started) != std::string::npos;
        };
        while (std::chrono::steady_clock::now() < deadline && (!newBuildEnded() || fs::exists(folder_ + "updself.sh")))
            std::this_thread::sleep_for(100ms);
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
    // nobody reaches the folder, reads the CA and writes the mark.
    fs::permissions(root_.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(pki_.RootFile(), fs::perms::others_read, fs::perm_options::add);
    fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
    testsupport::WriteBytes(mark_, "");
    fs::permissions(mark_, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    const std::string original = ReadBytes(program_);

    EXPECT_EQ(Start({}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}), 3);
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
    fs::permissions(root_.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(pki_.RootFile(), fs::perms::others_read, fs::perm_options::add);
    testsupport::WriteBytes(mark_, "");
    for (const std::string& path : {folder_, program_, mark_})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(program_, readOnly);

    RunUpdate({}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    ExpectTheNewBuildInPlace(readOnly);
    EXPECT_FALSE(fs::exists(folder_ + "updapp_old"));
}
