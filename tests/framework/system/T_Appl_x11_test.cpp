// Under Xvfb (label x11): windows of other processes found by title, waited
// for and closed; no display means no windows.
#include "framework/system/T_Appl.h"

#include "tests/framework/system/SystemFixture.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/ScopedEnv.h"

#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

using testsupport::HelperProcess;
using testsupport::ScopedEnv;

namespace {

// A window of this very process with the title and our pid.
class OwnWindow {
public:
    // xcb_connect with a null display name connects to the display that DISPLAY names.
    explicit OwnWindow(const std::string& title) : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t w = xcb_generate_id(c_);
        // A 50 by 50 child of the first screen's root at 0,0, with no attributes set.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        // Format 8 makes the length a count of bytes: the size of the UTF-8 title, not its number
        // of letters.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8,
                            static_cast<uint32_t>(title.size()), title.data());
        const auto pid = static_cast<uint32_t>(::getpid());
        // One 32-bit cardinal carrying this process's pid, which marks the window as our own.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(c_, w);
        // A request with a reply waits until the server has handled every earlier one, so the
        // window is mapped before the constructor returns; the reply itself is only freed.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    // Closing the connection lets the server destroy the window along with the client's other
    // resources.
    ~OwnWindow() { xcb_disconnect(c_); }

private:
    // only_if_exists is 0, so the server creates the atom when it has none of that name.
    xcb_atom_t Atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                        nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }
    xcb_connection_t* c_;
};

} // namespace

using Windows = SystemFixture;

TEST_F(Windows, FindsAnotherProcessWindowByItsExactTitle) {
    const std::string title = "Репликация (Прием)";
    HelperProcess window = HelperProcess::Helper("window", {title});
    ASSERT_TRUE(window.WaitReady());
    EXPECT_TRUE(T_Appl::WindowByTitle(title));
    EXPECT_EQ(Messages().back(), "Info: T_Appl.WindowByTitle: Найдено запущенное приложение \"" + title + "\"");
    // The line count taken here shows that the failed lookups below log nothing.
    const size_t lines = Messages().size();
    // A prefix, a trailing space and a different letter case all fail: the title must match
    // exactly.
    EXPECT_FALSE(T_Appl::WindowByTitle("Репликация"));
    EXPECT_FALSE(T_Appl::WindowByTitle(title + " "));
    EXPECT_FALSE(T_Appl::WindowByTitle("репликация (прием)"));

    // Our own windows are never another program's.
    OwnWindow own("Своё окно");
    T_Appl::SetApplicationTitle("Своё окно");
    EXPECT_FALSE(T_Appl::WindowByTitle(""));
    EXPECT_EQ(T_Appl::ApplicationTitle(), "Своё окно");

    // No display, or one that does not answer: no windows, and nothing to log.
    {
        ScopedEnv none("DISPLAY", "");
        EXPECT_FALSE(T_Appl::WindowByTitle(title));
    }
    {
        // A display number with no server behind it.
        ScopedEnv dead("DISPLAY", ":987");
        EXPECT_FALSE(T_Appl::WindowByTitle(title));
    }
    EXPECT_EQ(Messages().size(), lines);
}

// The window closes on WM_DELETE_WINDOW (exit code 0, not a signal), and the
// wait returns at the next pass.
TEST_F(Windows, WaitFinishReturnsOnceTheWindowIsClosed) {
    const std::string title = "Тован.Обновление";
    // With no such window the wait returns at once, whatever its time-out.
    T_Appl::WaitFinish({title}, 60000); // none present: at once, without a line
    EXPECT_TRUE(Messages().empty());

    HelperProcess window = HelperProcess::Helper("window", {title});
    ASSERT_TRUE(window.WaitReady());
    TJclTerminateAppResult closed = taError;
    std::thread closer([&] {
        // The delay lets WaitFinish find the window and log its waiting line before the window is
        // asked to close.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        closed = T_Appl::Terminate(static_cast<uint32_t>(window.pid()), 10000);
    });
    // Waits while either title has a window; only the second one exists.
    T_Appl::WaitFinish({"Репликация (Отправка)", title}, 5000);
    closer.join();
    EXPECT_EQ(closed, taClean);
    EXPECT_EQ(window.WaitExit(), 0);
    const auto m = Messages();
    EXPECT_NE(std::find(m.begin(), m.end(),
                        "Info: T_Appl.WaitFinish: Ожидается завершение работы программы \"" + title + "\""),
              m.end());
}

TEST_F(Windows, WaitFinishEndsTheProgramWithCode1AtTheTimeOut) {
    const std::string title = "Репликация (Отправка)";
    HelperProcess window = HelperProcess::Helper("window", {title});
    ASSERT_TRUE(window.WaitReady());
    // Runs in a process of its own because the time-out ends the program with code 1; the env
    // entry makes it log into this fixture's day file.
    HelperProcess waiter = HelperProcess::Helper("wait-finish", {"600", title}, {HelperProgramEnv()});
    EXPECT_EQ(waiter.WaitExit(), 1);
    const auto m = Messages();
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m[m.size() - 2], "Info: T_Appl.WaitFinish: Ожидается завершение работы программы \"" + title + "\"");
    EXPECT_EQ(m.back(), "Info: T_Appl.WaitFinish: Программа завершена по таймауту");
    // The time-out ends only the waiter; the window it waited for keeps running.
    EXPECT_TRUE(window.Running());
}
