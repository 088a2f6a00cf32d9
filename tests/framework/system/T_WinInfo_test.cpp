/*
 * Tests the T_WinInfo helpers against the Linux host they run on. They cover picking the first
 * IPv4 address of a comma-separated list, the host's own address, and free bytes of a folder's
 * drive. They also check memory size against /proc/meminfo, the current command line and
 * administrator rights.
 */
#include "framework/system/T_WinInfo.h"

#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(WinInfo, FirstIPv4OfTheList) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.1.5,fe80::1", "192.168.1.5"},
        {"fe80::1,10.0.0.2,192.168.1.5", "10.0.0.2"},
        {"fe80::1,::1", ""},
        {"", ""},
    };
    for (const auto& [list, first] : cases)
        EXPECT_EQ(T_WinInfo::FirstIPv4(list), first) << list;
    // The host may have no IPv4 address; otherwise the result must be a dotted quad with three
    // dots.
    const std::string own = T_WinInfo::GetLocalIPv4();
    EXPECT_TRUE(own.empty() || std::count(own.begin(), own.end(), '.') == 3) << own;
}

TEST(WinInfo, FreeBytesAndMemory) {
    testsupport::TempDir dir;
    EXPECT_GT(T_WinInfo::GetDriveInfoFreeBytes(dir.path()), 0);
    EXPECT_EQ(T_WinInfo::GetDriveInfoFreeBytes(dir / "missing"), 0);
    // A Windows drive letter names no path here, so it gives 0 just like a missing folder.
    EXPECT_EQ(T_WinInfo::GetDriveInfoFreeBytes("Z:"), 0);

    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long long kb = 0;
    // The first line of /proc/meminfo reads "MemTotal: N kB"; GetMemSize is in MiB, e.g. 16384000
    // kB gives 16000.
    meminfo >> key >> kb;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(T_WinInfo::GetMemSize(), kb / 1024);
}

TEST(WinInfo, CommandLineAndRights) {
    const std::string cmd = T_WinInfo::GetCurCmd();
    EXPECT_NE(cmd.find("test_framework_system"), std::string::npos) << cmd;
    // Only a root process is required to count as administrator; for other users nothing is
    // checked.
    if (::geteuid() == 0) {
        EXPECT_TRUE(T_WinInfo::IsMsAdmin());
    }
}
