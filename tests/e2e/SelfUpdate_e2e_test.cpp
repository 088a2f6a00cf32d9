// The self-update end to end: a program of ours, started from a temporary
// folder, updates itself from the loopback update service (HTTPS, the test
// CA) and ends; its restart command puts the new build in place and starts
// it. Also when the program file cannot be moved aside (a folder holds its
// "_old" name), so that the command copies the new build in after the end.
#include "tests/support/FileBytes.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestPki.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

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

    // Runs the old build and waits for the new one to have run and the
    // command file to be gone.
    void RunUpdate() {
        testsupport::HelperProcess app(
            {program_}, {"DBC_UPDATE_URL=" + server_.Url(kHost), "DBC_UPDATE_CA=" + pki_.RootFile(),
                         "DBC_UPDATE_HOST=" + std::string(kHost) + ":" + std::to_string(server_.Port()) + ":127.0.0.1",
                         "DBC_UPDATE_MARK=" + mark_, "DBC_UPDATE_WAIT_MS=1000"});
        EXPECT_EQ(app.WaitExit(60s), 0) << ReadBytes(mark_);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline &&
               (ReadBytes(mark_).find("new ") == std::string::npos || fs::exists(folder_ + "updself.sh")))
            std::this_thread::sleep_for(100ms);
        oldPid_ = app.pid();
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

    void ExpectTheNewBuildInPlace() {
        EXPECT_EQ(ReadBytes(program_), newBuild_);
        EXPECT_EQ(WriteTime(program_), serverTime_) << "the server's time, so it is not fetched again";
        EXPECT_TRUE(fs::status(program_).permissions() == fs::status(DBC_SELFUPDATE_APP).permissions());
        const std::string mark = ReadBytes(mark_);
        EXPECT_EQ(mark.rfind("old " + std::to_string(oldPid_) + "\nnew ", 0), 0u) << mark;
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
