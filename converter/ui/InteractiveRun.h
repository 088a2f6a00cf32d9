#pragma once
// The program's interactive path: the application of the windows with Qt's
// own texts in Russian, the message windows as the handler of
// ShowInfMessage, and the main window, shown modally until it is closed.
// The parameter object outlives it.

namespace interactive {

// Without a display there is no window to open (the unattended "/RUN" needs none).
inline constexpr int kExitNoDisplay = 3;

// The program's exit code: 0 once the window was closed, kExitNoDisplay
// (logged) when there is no display to show it on.
int Run(int& argc, char** argv);

} // namespace interactive
