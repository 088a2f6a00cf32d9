#pragma once
// The program's interactive path: the application of the windows with Qt's
// own texts in Russian, the message windows as the handler of
// ShowInfMessage, and the main window, shown modally until it is closed.
// The parameter object outlives it.

#include <string>

namespace interactive {

// Without a display there is no window to open (the unattended "/RUN" needs none).
inline constexpr int kExitNoDisplay = 3;

// The program's exit code: 0 once the window was closed, kExitNoDisplay
// (logged) when there is no display to show it on. interrupted: the summary
// of a run that was completed at this start, shown before the main window.
int Run(int& argc, char** argv, const std::string& interrupted = "");

} // namespace interactive
