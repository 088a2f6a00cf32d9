// The program without "/RUN" where no window can be shown: it says why, in its
// log and on stderr, and exits with kExitNoDisplay, also when what is left of
// a session that is gone names a display nothing answers on (Qt would abort it
// without a word).
#include "framework/platform/Spawn.h"
#include "tests/converter/InstalledConvertor.h"

#include <filesystem>

namespace {

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> env; // over no display at all
    std::string reason;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

const std::string kNoDisplay = "нет дисплея для окна программы";
const std::string kDisplayGone = "дисплей :199 (DISPLAY) не открывается, окно программы показать негде";

class NoDisplay : public InstalledConvertor, public testing::WithParamInterface<NoDisplayCase> {};

} // namespace

TEST_P(NoDisplay, TheProgramSaysWhyAndExitsWithThree) {
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X199")) << "this machine has a display :199";
    platform::SpawnRequest request;
    request.argv = {layout_.executable};
    // Nothing of the test's own session reaches the program but what the case names.
    request.env = {MachineRootEnv(), "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
                   "XDG_RUNTIME_DIR=" + root_.path()};
    request.env.insert(request.env.end(), GetParam().env.begin(), GetParam().env.end());
    std::string output;
    std::error_code ec;
    const int status = platform::RunWithInput(request, "", output, std::chrono::seconds(60), ec);
    ASSERT_FALSE(ec) << ec.message();

    const std::string line = "Error: interactive.Run: " + GetParam().reason + "; без окна: /RUN";
    EXPECT_EQ(status, interactive::kExitNoDisplay) << output;
    EXPECT_TRUE(Logged(line)) << line;
    EXPECT_NE(output.find(line + "\n"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    testing::Values(NoDisplayCase{"None", {}, kNoDisplay},
                    // A stale variable of a remote session that has ended.
                    NoDisplayCase{"ADisplayNothingAnswersOn", {"DISPLAY=:199"}, kDisplayGone},
                    NoDisplayCase{"X11AskedForByName", {"DISPLAY=:199", "QT_QPA_PLATFORM=xcb"}, kDisplayGone},
                    // Qt would try Wayland, then X11, and find neither.
                    NoDisplayCase{"AWaylandDisplayWithoutItsCompositor", {"WAYLAND_DISPLAY=wayland-9"}, kNoDisplay},
                    // Wayland asked for by name: X11 is not tried, whatever DISPLAY says.
                    NoDisplayCase{"WaylandAskedForByName", {"DISPLAY=:199", "QT_QPA_PLATFORM=wayland"}, kNoDisplay},
                    NoDisplayCase{"WaylandWithoutItsCompositorAskedForByName",
                                  {"WAYLAND_DISPLAY=wayland-9", "QT_QPA_PLATFORM=wayland-egl"},
                                  kNoDisplay},
                    // A list: each platform in turn, X11 last.
                    NoDisplayCase{"WaylandThenX11", {"DISPLAY=:199", "QT_QPA_PLATFORM=wayland;xcb"}, kDisplayGone},
                    NoDisplayCase{"WaylandThenX11WithOptions",
                                  {"WAYLAND_DISPLAY=wayland-9", "DISPLAY=:199", "QT_QPA_PLATFORM=wayland:x=1;xcb:y=2"},
                                  kDisplayGone}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });
