// The early write-back of a file being written: a head start only, so it
// must never make the file, write through a link or change a byte.
#include "framework/platform/Writeback.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The restore has not made its file yet when the write-back begins: the name
// must stay free for it (gbak refuses an existing file).
TEST(FileWriteback, NeverMakesTheFileItWaitsFor) {
    testsupport::TempDir dir;
    const std::string fresh = dir / "fresh.fdb", victim = dir / "victim", link = dir / "link.fdb";
    fs::create_symlink(victim, link); // dangling
    {
        const platform::GrowingFileWriteback a(fresh, std::chrono::milliseconds(10));
        const platform::GrowingFileWriteback b(link, std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(victim));
    std::error_code ec;
    EXPECT_FALSE(platform::StartWriteback(fresh, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(platform::StartWriteback(link, ec));
    EXPECT_FALSE(fs::exists(victim));
}

// A file that grows meanwhile keeps every byte written to it.
TEST(FileWriteback, LeavesAGrowingFileAsItsWriterMadeIt) {
    testsupport::TempDir dir;
    const std::string fresh = dir / "fresh.fdb";
    std::string expected;
    {
        const platform::GrowingFileWriteback writeback(fresh, std::chrono::milliseconds(1));
        for (int i = 0; i < 50; ++i) {
            expected += std::string(100000, static_cast<char>('a' + i % 26));
            WriteBytes(fresh, expected);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_TRUE(ReadBytes(fresh) == expected);
    std::error_code ec;
    EXPECT_TRUE(platform::StartWriteback(fresh, ec)) << ec.message();
    EXPECT_TRUE(ReadBytes(fresh) == expected);
}
