// The copies under T_File.FileCopy and FileCopyScratch: whole content over
// several write-back pieces, in one file system and across to another
// (tmpfs), never over an existing name, never a partial target after a
// failure.
#include "framework/platform/FileOps.h"

#include "tests/framework/system/FileSizeLimit.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::PatternBytes;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

struct Target {
    const char* name;
    bool otherFileSystem; // the target in /dev/shm, the source under TMPDIR
    bool (*copy)(const std::string&, const std::string&, std::error_code&);
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

} // namespace

class FileCopy : public testing::TestWithParam<Target> {
protected:
    void SetUp() override {
        if (!GetParam().otherFileSystem) {
            targetDir_ = temp_.path();
            return;
        }
        if (DeviceOf(shm_.path()) == DeviceOf(temp_.path()))
            GTEST_SKIP() << "TMPDIR and /dev/shm are one file system here";
        targetDir_ = shm_.path();
    }

    testsupport::TempDir temp_;
    testsupport::TempDir shm_{"/dev/shm"}; // tmpfs
    std::string targetDir_;
};

// Sizes around the write-back piece (32 MB) and the empty file.
TEST_P(FileCopy, ContentIsEqualWhateverTheSize) {
    const size_t sizes[] = {0, 1, (size_t{32} << 20) - 1, (size_t{32} << 20) + 1, (size_t{70} << 20) + 12345};
    for (const size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string src = temp_ / ("src" + std::to_string(size) + ".fdb");
        const std::string dst = targetDir_ + "/dst" + std::to_string(size) + ".fdb";
        const std::string bytes = PatternBytes(size);
        WriteBytes(src, bytes);
        std::error_code ec;
        ASSERT_TRUE(GetParam().copy(src, dst, ec)) << ec.message();
        EXPECT_EQ(fs::file_size(dst), size);
        EXPECT_TRUE(ReadBytes(dst) == bytes);
        EXPECT_TRUE(ReadBytes(src) == bytes);
    }
}

TEST_P(FileCopy, AnExistingTargetIsNeverOverwritten) {
    const std::string src = temp_ / "src.fdb", dst = targetDir_ + "/dst.fdb";
    WriteBytes(src, PatternBytes(1 << 20));
    WriteBytes(dst, "keep me");
    std::error_code ec;
    EXPECT_FALSE(GetParam().copy(src, dst, ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(ReadBytes(dst), "keep me");
}

// A copy that fails after some pieces (the file size limit stands for a
// full disk) leaves no target, the source untouched.
TEST_P(FileCopy, AFailedCopyLeavesNoPartialTarget) {
    const std::string src = temp_ / "src.fdb", dst = targetDir_ + "/dst.fdb";
    const std::string bytes = PatternBytes((size_t{40} << 20) + 7);
    WriteBytes(src, bytes);
    std::error_code ec;
    bool ok;
    {
        const FileSizeLimit limit(size_t{33} << 20);
        ok = GetParam().copy(src, dst, ec);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ec) << "a failure without its reason";
    EXPECT_FALSE(platform::NameExists(dst));
    EXPECT_TRUE(ReadBytes(src) == bytes);
}

INSTANTIATE_TEST_SUITE_P(FileCopy, FileCopy,
                         testing::Values(Target{"SameFileSystem", false, platform::CopyFileNoReplace},
                                         Target{"OtherFileSystem", true, platform::CopyFileNoReplace},
                                         Target{"ScratchSameFileSystem", false, platform::CopyScratchFileNoReplace},
                                         Target{"ScratchOtherFileSystem", true, platform::CopyScratchFileNoReplace}),
                         [](const auto& info) { return std::string(info.param.name); });
