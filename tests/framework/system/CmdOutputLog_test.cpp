// What a command file's tool says reaches the program: copied into its log as
// it comes, its first error kept however long the talk goes on after it, and
// never written through a link planted at the log's name.
#include "framework/system/CmdOutputLog.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ReadBytes;

namespace {

// A pipe whose read end goes to the collector; what is written to it, then its end.
struct Talk {
    platform::UniqueFd read, write;
    Talk() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read.reset(fds[0]);
        write.reset(fds[1]);
    }
    void Say(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(write.get(), text.data() + done, text.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }
};

TEST(CmdOutputLog, TheFirstErrorIsKeptBehindAnyAmountOfTalk) {
    testsupport::TempDir dir;
    const std::string log = dir / "restory.log";
    Talk talk;
    std::vector<platform::UniqueFd> streams;
    streams.push_back(std::move(talk.read));
    CmdOutputLog output(std::move(streams), {log}, "gbak: ERROR:");
    const std::string chatter(CmdOutputLog::kKeptBytes * 3, 'v');
    // The marker split over two writes, then more than the kept end.
    talk.Say("gbak: restoring\ngbak: ERR");
    talk.Say("OR:No space left on device\n");
    talk.Say(chatter);
    talk.write.reset();
    ASSERT_TRUE(output.WaitEnd(std::chrono::seconds(20)));

    EXPECT_EQ(output.Received(0), static_cast<int64_t>(16 + 9 + 27 + chatter.size()));
    EXPECT_TRUE(output.FromMarker(0).starts_with("gbak: ERROR:No space left on device\n"));
    EXPECT_EQ(output.FromMarker(0).size(), CmdOutputLog::kKeptBytes);
    EXPECT_EQ(output.Text(0), std::string(CmdOutputLog::kKeptBytes, 'v'));
    EXPECT_EQ(fs::file_size(log), static_cast<uintmax_t>(output.Received(0)));
    EXPECT_EQ(output.LogError(0), "");
}

TEST(CmdOutputLog, ALinkAtTheLogsNameIsNotWrittenThrough) {
    testsupport::TempDir dir;
    const std::string victim = dir / "victim", log = dir / "restory.log";
    testsupport::WriteBytes(victim, "keep me");
    fs::create_symlink(victim, log);
    Talk talk;
    std::vector<platform::UniqueFd> streams;
    streams.push_back(std::move(talk.read));
    CmdOutputLog output(std::move(streams), {log});
    talk.Say("gbak: restoring\n");
    talk.write.reset();
    ASSERT_TRUE(output.WaitEnd(std::chrono::seconds(20)));
    EXPECT_EQ(ReadBytes(victim), "keep me");
    EXPECT_NE(output.LogError(0), "");
    EXPECT_EQ(output.Text(0), "gbak: restoring\n"); // the program still has it
}

// The end is that of every stream: one tool done while the other still
// talks is no end, and what the last one says before its end is all there.
TEST(CmdOutputLog, TheEndWaitsForEveryStream) {
    Talk first, second;
    std::vector<platform::UniqueFd> streams;
    streams.push_back(std::move(first.read));
    streams.push_back(std::move(second.read));
    CmdOutputLog output(std::move(streams), {"", ""});
    first.Say("done\n");
    first.write.reset();
    EXPECT_FALSE(output.WaitEnd(std::chrono::milliseconds(100)));
    second.Say("last words\n");
    second.write.reset();
    ASSERT_TRUE(output.WaitEnd(std::chrono::seconds(20)));
    EXPECT_EQ(output.Text(0), "done\n");
    EXPECT_EQ(output.Text(1), "last words\n");
}

} // namespace
