/*
 * Runs openbox as a child process with its home and XDG folders inside a temporary directory, and
 * checks over the application's X11 connection whether a window manager has taken the display.
 * WaitManaging first serves the event loop until the root window announces a manager, then shows
 * probe windows until one is exposed. DisplayIsManaged reads the root window's
 * _NET_SUPPORTING_WM_CHECK property through xcb.
 */
#include "tests/support/gui/WindowManager.h"

#include "tests/support/gui/GuiHelpers.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace testsupport {

namespace {

// xcb allocates its replies with malloc, so they are released with free.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* Connection() {
    // There is no X11 interface on other platforms, such as offscreen, so DisplayIsManaged then
    // reports false.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace

WindowManager::WindowManager() {
    platform::SpawnRequest request;
    // --sm-disable keeps openbox from connecting to a session manager.
    request.argv = {"openbox", "--sm-disable"};
    request.env = {"HOME=" + home_.path(), "XDG_CONFIG_HOME=" + home_ / "config",
                   "XDG_CACHE_HOME=" + home_ / "cache", "XDG_DATA_HOME=" + home_ / "data"};
    std::error_code ec;
    child_ = platform::Spawn(request, ec);
    // A failed start is recorded, not fatal; WaitManaging then returns false because child_ is
    // empty.
    EXPECT_TRUE(child_) << "openbox: " << ec.message();
}

// The child's own destructor ends it by its pid (its process group).
WindowManager::~WindowManager() = default;

bool WindowManager::WaitManaging(std::chrono::milliseconds timeout) {
    // One deadline is shared by both phases, though a probe's wait of up to one second can run
    // past it.
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The wait also ends early if openbox exits.
    if (!child_ || !ServeUntil([this] { return DisplayIsManaged() || !child_.Running(); }, timeout))
        return false;
    // It announces itself before it takes windows: one shown meanwhile stays
    // unmapped. A probe window is shown anew until the window manager maps it.
    while (child_.Running() && std::chrono::steady_clock::now() < end) {
        // Each pass builds a fresh probe, so every try is a newly shown window.
        QWidget probe;
        probe.resize(10, 10);
        probe.show();
        if (QTest::qWaitForWindowExposed(&probe, 1000))
            return true;
    }
    return false;
}

bool DisplayIsManaged() {
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return false;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    // With only_if_exists set to 1 the atom is not created; NONE means nobody ever interned it, so
    // no manager announced itself.
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    // Four bytes means one window id is present.
    return property && xcb_get_property_value_length(property.get()) == 4;
}

} // namespace testsupport
