// A child run to its end with text on its input and its output collected:
// what is handed over this way never shows on a command line or in a file.
#include "framework/platform/Spawn.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

int RunChild(std::vector<std::string> argv, const std::string& input, std::string& output, std::error_code& ec,
             std::chrono::milliseconds timeout = 60s) {
    platform::SpawnRequest request;
    request.argv = std::move(argv);
    request.env = {"RUN_WITH_INPUT=from the environment"};
    return platform::RunWithInput(request, input, output, timeout, ec);
}

} // namespace

TEST(RunWithInput, TheInputReachesTheChildAndBothStreamsComeBack) {
    std::string output;
    std::error_code ec;
    // More than a pipe holds both ways: input and output must flow together.
    const std::string big(1 << 18, 'x');
    EXPECT_EQ(RunChild({"sh", "-c", "cat; echo \"$RUN_WITH_INPUT\" >&2; exit 3"}, "секрет\n" + big, output, ec), 3);
    EXPECT_FALSE(ec);
    EXPECT_EQ(output, "секрет\n" + big + "from the environment\n");

    EXPECT_EQ(RunChild({"true"}, "", output, ec), 0);
    EXPECT_EQ(output, "");
}

// A child that ends without reading its input neither blocks the caller nor
// ends it with SIGPIPE.
TEST(RunWithInput, AChildThatReadsNothingEndsAllTheSame) {
    std::string output;
    std::error_code ec;
    EXPECT_EQ(RunChild({"sh", "-c", "echo done"}, std::string(1 << 20, 'y'), output, ec), 0);
    EXPECT_FALSE(ec);
    EXPECT_EQ(output, "done\n");
}

TEST(RunWithInput, AChildThatDoesNotEndOrStartIsAnError) {
    std::string output;
    std::error_code ec;
    // Its output stays open in a child of its own: the group goes as a whole.
    EXPECT_EQ(RunChild({"sh", "-c", "sleep 600 & sleep 600"}, "", output, ec, 200ms), -1);
    EXPECT_EQ(ec, std::errc::timed_out);

    EXPECT_EQ(RunChild({"/nonexistent/program"}, "", output, ec), -1);
    EXPECT_TRUE(ec);
    EXPECT_NE(ec, std::errc::timed_out);
}
