/*
 * Tests of the fileutils helpers, each on files made in its own TempDir and checked against what
 * the file system really holds, through stat, the bytes read back or std::filesystem. They cover
 * file times converted to and from DateTime, the trailing separator, a text search limited to the
 * head of a file, and open probes that must see another process's exclusive holder. They also
 * cover the OEM text writer that retries and then gives up without an error, and a folder deletion
 * that must not follow links. The death test runs its search in a child process so its
 * address-space limit stays there.
 */
#include "framework/system/FileUtils.h"

#include "framework/platform/FileShare.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace fileutils;
using namespace text;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(FileUtils, FileTimeConversions) {
    // FileTime 0 formats as the first minute of 1601, so FileTimeToDateTime counts from that
    // point.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", FileTimeToDateTime(0)), "01.01.1601 00:00");
    // DateTime zero maps to this fixed FileTime, which pins the epoch and scale shared by both
    // functions.
    EXPECT_EQ(DateTimeToFileTime(DateTime{0}), 94353120000000000ull);
    // A day count in a double keeps about a microsecond at today's dates.
    const uint64_t ft = 133000000000000000ull;
    // The round trip through a double DateTime may drift by up to 100 FileTime units and no more.
    EXPECT_NEAR(static_cast<double>(DateTimeToFileTime(FileTimeToDateTime(ft))), static_cast<double>(ft), 100.0);
}

TEST(FileUtils, IncludeTrailingBackslash) {
    EXPECT_EQ(IncludeTrailingBackslash("/x"), "/x/");
    // A separator already at the end, '/' or '\\', is kept and not doubled.
    EXPECT_EQ(IncludeTrailingBackslash("C:/x/"), "C:/x/");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\x\\"), "C:\\x\\");
    // An empty path stays empty instead of becoming a root.
    EXPECT_EQ(IncludeTrailingBackslash(""), "");
}

TEST(FileUtils, FileContainsTextLooksOnlyAtTheHead) {
    TempDir dir;
    WriteBytes(dir / "a", "Error: not found");
    WriteBytes(dir / "b", std::string(20, 'x') + "Error: late");
    EXPECT_TRUE(FileContainsText(dir / "a", "Error:", 20));
    // The text begins at byte 20, just past the 20-byte head, so it is not found.
    EXPECT_FALSE(FileContainsText(dir / "b", "Error:", 20));
    // An empty text counts as not found, not as found everywhere.
    EXPECT_FALSE(FileContainsText(dir / "a", "", 20));
    EXPECT_FALSE(FileContainsText(dir / "missing", "Error:", 20));
}

// "The head of at most `maximum` bytes" of a small file is the file: a large
// limit costs no more memory than the file has (here under an address-space
// limit far below it). The address sanitizer reserves more than any such limit.
#if !defined(__SANITIZE_ADDRESS__)
TEST(FileUtilsDeathTest, FileContainsTextTakesNoMoreMemoryThanTheFile) {
    TempDir dir;
    WriteBytes(dir / "small", "OK: Error: at the end");
    const auto searchUnderLimit = [&] {
        // The 256 MiB soft and hard limits hold only in the child that EXPECT_EXIT runs, so the
        // runner keeps its own.
        const rlimit limit{256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        // Maximums of UINT64_MAX and 2^40 would fail under the limit if the helper reserved that
        // much rather than at most the file's size.
        const bool found = FileContainsText(dir / "small", "Error:", UINT64_MAX) &&
                           !FileContainsText(dir / "small", "absent", uint64_t{1} << 40);
        // _Exit skips the child's destructors and exit handlers; code 0 means both searches
        // answered as expected.
        std::_Exit(found ? 0 : 1);
    };
    EXPECT_EXIT(searchUnderLimit(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(FileUtils, OpenTestsSeeAnotherHolder) {
    TempDir dir;
    WriteBytes(dir / "f", "x");
    EXPECT_TRUE(CanOpenRead(dir / "f"));
    EXPECT_TRUE(CanOpenWrite(dir / "missing"));
    std::error_code ec;
    // The holder stays open to the end of the test, and while it lives both probes on "f" fail.
    auto holder = platform::OpenExclusive(dir / "f", O_RDONLY, 0, ec);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(CanOpenRead(dir / "f"));
    EXPECT_FALSE(CanOpenWrite(dir / "f"));
    EXPECT_FALSE(CanOpenRead(dir / "missing"));
}

TEST(FileUtils, WriteTextOEMRetriesThenGivesUpSilently) {
    TempDir dir;
    // The writer appends CR LF after the text.
    WriteTextOEM(dir / "cmd.txt", "строка");
    EXPECT_EQ(ReadBytes(dir / "cmd.txt"), "строка\r\n");

    std::error_code ec;
    auto holder = platform::OpenExclusive(dir / "cmd.txt", O_RDONLY, 0, ec);
    const auto start = std::chrono::steady_clock::now();
    // The writer keeps retrying while the holder is open, for at least 3 s, then returns silently
    // and leaves the old bytes.
    WriteTextOEM(dir / "cmd.txt", "другая");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(ReadBytes(dir / "cmd.txt"), "строка\r\n");
}

TEST(FileUtils, DeleteFolderRemovesLinksWithoutFollowingThem) {
    TempDir dir;
    const std::string victim = dir / "keep";
    std::filesystem::create_directories(victim);
    WriteBytes(victim + "/precious", "x");
    const std::string doomed = dir / "doomed";
    std::filesystem::create_directories(doomed + "/sub");
    WriteBytes(doomed + "/sub/f", "x");
    ::chmod((doomed + "/sub/f").c_str(), 0400);
    // The link inside doomed points at victim: DeleteFolder must remove the link itself without
    // entering victim.
    std::filesystem::create_directory_symlink(victim, doomed + "/link");

    EXPECT_TRUE(DeleteFolder(doomed));
    EXPECT_FALSE(std::filesystem::exists(doomed));
    EXPECT_TRUE(std::filesystem::exists(victim + "/precious"));
    // A folder that is already gone answers false.
    EXPECT_FALSE(DeleteFolder(doomed));
}

TEST(FileUtils, SetFileWriteTime) {
    TempDir dir;
    WriteBytes(dir / "f", "x");
    const DateTime when = EncodeDateTime({2020, 6, 1, 12, 30, 0, 0});
    ASSERT_TRUE(SetFileWriteTime(dir / "f", DateTimeToFileTime(when)));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
    // Reading st_mtime back through FromTimeT gives the same minute, so SetFileWriteTime and
    // FromTimeT agree on the conversion.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", FromTimeT(st.st_mtime)), "2020-06-01 12:30");
    EXPECT_FALSE(SetFileDateTime(dir / "f", 0, 2));
    // A missing file answers false instead of being created.
    EXPECT_FALSE(SetFileWriteTime(dir / "missing", 0));
}
