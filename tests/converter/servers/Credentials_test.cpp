// The administrator's credentials leave the program's environment at start
// and reach the Firebird tools' commands only: a browser the program opens
// (here a recording stand-in for xdg-open) and a command file's other
// commands never see them. Taken once per process, so this runs in a test
// program of its own.
#include "converter/servers/AdminCredentials.h"
#include "framework/system/T_Cmd.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/LogFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

class CredentialsTest : public LogFixture {};

bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 500 && !(fs::exists(path) && fs::file_size(path) > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

TEST_F(CredentialsTest, OnlyTheFirebirdToolsGetThem) {
    ::setenv("ISC_USER", "SYSDBA", 1);
    ::setenv("ISC_PASSWORD", "Only-For-Gbak-93", 1);
    admin::TakeFromEnvironment();
    EXPECT_EQ(std::getenv("ISC_PASSWORD"), nullptr);
    EXPECT_EQ(std::getenv("ISC_USER"), nullptr);
    EXPECT_EQ(admin::plumtrees(), "Only-For-Gbak-93");

    // A recording xdg-open first on PATH: what the desktop's opener would see.
    const std::string bin = root_ / "bin";
    fs::create_directories(bin);
    const std::string opened = root_ / "opened.env";
    WriteBytes(bin + "/xdg-open", "#!/bin/sh\nenv > '" + opened + "'\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    ASSERT_TRUE(T_Cmd::RunExplorer("https://help.example/", false));
    ASSERT_TRUE(WaitForFile(opened));
    EXPECT_EQ(ReadBytes(opened).find("ISC_"), std::string::npos) << ReadBytes(opened);

    const std::string tool = root_ / "tool.env", other = root_ / "other.env";
    CmdScript script;
    script.Add(admin::FirebirdTool("/bin/sh", {"-c", "env > \"$0\"", tool}));
    script.Add(CmdCommand{{"/bin/sh", "-c", "env > \"$0\"", other}});
    ASSERT_TRUE(T_Cmd::RunCmd(script, root_ / "env.sh", true));
    EXPECT_NE(ReadBytes(tool).find("ISC_PASSWORD=Only-For-Gbak-93\n"), std::string::npos);
    EXPECT_NE(ReadBytes(tool).find("ISC_USER=SYSDBA\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(other).find("ISC_"), std::string::npos) << ReadBytes(other);
}

// The kernel shows the environment block a program was started with, not
// the one the C library keeps: the password must leave that block too. The
// test starts itself again with the password in its start-up environment.
constexpr const char* kChildMark = "DBC_CREDENTIALS_CHILD";
constexpr const char* kStartupPassword = "Seen-In-Proc-Environ-71";

TEST(CredentialsStartup, ThePasswordIsNotLeftInTheEnvironmentTheKernelShows) {
    if (std::getenv(kChildMark) == nullptr) {
        const std::string self = fs::read_symlink("/proc/self/exe");
        testsupport::HelperProcess child(
            {self, "--gtest_filter=CredentialsStartup.ThePasswordIsNotLeftInTheEnvironmentTheKernelShows"},
            {std::string(kChildMark) + "=1", std::string("ISC_PASSWORD=") + kStartupPassword});
        EXPECT_EQ(child.WaitExit(std::chrono::seconds(60)), 0) << "the same test, started with the password";
        return;
    }
    ASSERT_NE(ReadBytes("/proc/self/environ").find(kStartupPassword), std::string::npos);
    admin::TakeFromEnvironment();
    EXPECT_EQ(admin::plumtrees(), kStartupPassword);
    EXPECT_EQ(ReadBytes("/proc/self/environ").find(kStartupPassword), std::string::npos);
}

} // namespace
