// The kept name of a file the run keeps aside: always a free name, taken by
// a rename that never replaces, whoever else names files in that folder.
#include "converter/run/KeptFile.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

struct KeptCase {
    const char* name;
    int takenBefore;  // kept names of each second taken before the move: 0, the stamp, "_2", ...
    int takenBetween; // taken by someone else between the look and the rename
    const char* taken; // the suffix after the stamp of the name taken
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

// The stamp a kept name made at that time carries ("_yyyymmdd_hhnnss", local time).
std::string Stamp(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    ::localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S", &local);
    return stamp;
}

class KeptFileTest : public testing::TestWithParam<KeptCase> {
protected:
    testsupport::TempDir dir_;
};

TEST_P(KeptFileTest, TakesTheFirstFreeNameAndReplacesNothing) {
    const KeptCase& c = GetParam();
    const std::string base = dir_.path() + "/Склад 1.fdb";
    const std::string from = dir_.path() + "/Склад 1_.fdb";
    WriteBytes(from, "source");
    std::vector<std::string> others;
    auto take = [&](const std::string& name) {
        WriteBytes(name, "other");
        others.push_back(name);
    };
    // The names of this second and of the next ones: the move takes its
    // stamp when it begins, which may be a later second than this one.
    const auto now = std::chrono::system_clock::now();
    for (int second = 0; second < 30; ++second)
        for (int n = 1; n <= c.takenBefore; ++n)
            take(keptfile::Name(base, Stamp(now + std::chrono::seconds(second)), n));
    int between = c.takenBetween;
    std::vector<std::string> tried;
    std::error_code ec;
    const std::string kept = keptfile::Move(from, base, ec, [&](const std::string& name) {
        tried.push_back(name);
        if (between-- > 0)
            take(name);
        return true;
    });

    ASSERT_FALSE(kept.empty()) << ec.message();
    EXPECT_TRUE(std::regex_match(fs::path(kept).filename().string(),
                                 std::regex("Склад 1_[0-9]{8}_[0-9]{6}" + std::string(c.taken) + "\\.fdb")))
        << kept;
    EXPECT_EQ(tried.back(), kept); // recorded before it was taken
    EXPECT_EQ(ReadBytes(kept), "source");
    EXPECT_FALSE(fs::exists(from));
    for (const std::string& other : others)
        EXPECT_EQ(ReadBytes(other), "other") << other;
}

INSTANTIATE_TEST_SUITE_P(Names, KeptFileTest,
                         testing::Values(KeptCase{"Free", 0, 0, ""}, KeptCase{"TheStampTaken", 1, 0, "_2"},
                                         KeptCase{"TwoTaken", 2, 0, "_3"},
                                         KeptCase{"TakenBetweenTheLookAndTheRename", 0, 1, "_2"}),
                         [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// A file another program holds open is not moved (Windows would refuse),
// and the journal is not told of a name that was never taken.
TEST(KeptFile, AHeldFileIsNotMoved) {
    testsupport::TempDir dir;
    const std::string from = dir.path() + "/base_.fdb";
    WriteBytes(from, "source");
    const int fd = ::open(from.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::error_code ec;
    bool recorded = false;
    EXPECT_EQ(keptfile::Move(from, from, ec, [&](const std::string&) { return recorded = true; }), "");
    EXPECT_EQ(keptfile::Reason(ec), "файл открыт другой программой");
    EXPECT_FALSE(recorded);
    EXPECT_EQ(ReadBytes(from), "source");
    ::close(fd);
}

} // namespace
