#pragma once
// Top-level windows of the desktop, the stand-in for Windows' window list:
// X11 through xcb, titles from _NET_WM_NAME (else WM_NAME), owners from
// _NET_WM_PID. Without a display (DISPLAY unset, or no server answering)
// there are no windows: searches find nothing and nothing is asked to close.
#include <string>

namespace platform {

// True when the X display that DISPLAY names accepts us: a DISPLAY left over
// from a session that is gone names no display.
bool X11DisplayAnswers();

// True when a top-level window has exactly this title (UTF-8). Windows that
// name excludePid as their owner are passed over. Throws std::runtime_error
// when the display fails during the search.
bool FindWindowByTitle(const std::string& title, int excludePid);

// Sends WM_DELETE_WINDOW to every top-level window owned by pid; the number of
// windows asked. Throws std::runtime_error when the display fails meanwhile.
int RequestCloseWindows(int pid);

} // namespace platform
