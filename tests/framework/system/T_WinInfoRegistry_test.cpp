/*
 * Tests that T_WinInfo reads Windows folders, bitness and the OS name from the registry kept under
 * the MachineRootTest machine root. The first test reads a fresh fixture machine, which reports
 * itself as 64-bit. The second rewrites and deletes values through T_RegWin and reads them back
 * through T_WinInfo. Together they show that the Program Files getters append "/" even to a
 * missing value, while SystemRoot comes back empty.
 */
#include "framework/platform/SystemFolder.h"
#include "framework/system/T_RegWin.h"
#include "framework/system/T_WinInfo.h"
#include "tests/framework/system/MachineRootFixture.h"

#include <filesystem>

namespace {
// Both prefixes end in a backslash, so a value name is appended to them directly.
const std::string kWindows = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
const std::string kWindowsNt = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
} // namespace

class WinInfoRegistryTest : public MachineRootTest {};

TEST_F(WinInfoRegistryTest, ANewMachineIsA64BitWindowsOfItsRoot) {
    // The fresh machine points ProgramFilesDir at the x86 folder, as a 64-bit Windows does.
    EXPECT_EQ(T_WinInfo::GetProgramFiles(), Root() + "Program Files (x86)/");
    EXPECT_TRUE(T_WinInfo::IsWindows64());
    EXPECT_EQ(T_WinInfo::GetProgramW6432Dir(), Root() + "opt/");
    EXPECT_EQ(T_WinInfo::GetSystemRoot(), Root() + "usr/local/lib/");
    // As on every Windows the system folder is there.
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "usr/local/lib/"));
    // The system-wide client library goes into SystemRoot itself here.
    EXPECT_EQ(platform::SystemLibrarySubfolder(), "");
    EXPECT_EQ(T_WinInfo::GetNameOS(), T_RegWin::ValStrGet(kWindowsNt + "ProductName"));
    EXPECT_FALSE(T_WinInfo::GetNameOS().empty());
}

TEST_F(WinInfoRegistryTest, A32BitMachineAndMissingValues) {
    T_RegWin::ValStrSet(kWindows + "ProgramFilesDir", Root() + "Program Files");
    ASSERT_TRUE(T_RegWin::Del(kWindows + "ProgramW6432Dir"));
    EXPECT_EQ(T_WinInfo::GetProgramFiles(), Root() + "Program Files/");
    EXPECT_FALSE(T_WinInfo::IsWindows64());
    // A missing value still gets its trailing slash, so the result is "/" and not empty.
    EXPECT_EQ(T_WinInfo::GetProgramW6432Dir(), "/");

    ASSERT_TRUE(T_RegWin::Del(kWindows + "ProgramFilesDir"));
    ASSERT_TRUE(T_RegWin::Del(kWindowsNt + "SystemRoot"));
    EXPECT_EQ(T_WinInfo::GetProgramFiles(), "/");
    // Unlike the Program Files getters, a missing SystemRoot gives an empty string with no slash.
    EXPECT_EQ(T_WinInfo::GetSystemRoot(), "");
    // A value of another kind reads as missing, and is logged.
    T_RegWin::ValIntSet(kWindowsNt + "ProductName", 10);
    EXPECT_EQ(T_WinInfo::GetNameOS(), "");
}
