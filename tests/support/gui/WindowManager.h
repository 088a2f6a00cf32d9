#pragma once
// A window manager on the test's display: Debian's openbox, started by the
// test with a home of its own (it writes nothing of the machine's user),
// owned and ended by its pid when the object goes. Faults of window
// ownership may show only when a window manager takes part, so such tests
// run with one and without.
#include "framework/platform/Spawn.h"
#include "tests/support/TempDir.h"

#include <chrono>

namespace testsupport {

class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once the window manager has taken the display and maps the
    // windows shown on it, within the time-out.
    bool WaitManaging(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    int pid() const { return child_.pid(); }

private:
    TempDir home_;
    platform::ChildProcess child_;
};

// A window manager announces itself on the display's root window.
bool DisplayIsManaged();

} // namespace testsupport
