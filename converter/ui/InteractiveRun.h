#pragma once
// The program's interactive path: the application of the windows with Qt's
// own texts in Russian, the message windows as the handler of
// ShowInfMessage, and the main window, shown modally until it is closed.
// The parameter object outlives it.

#include "converter/run/InterruptedRun.h"

#include <string>

namespace interactive {

// Without a display there is no window to open (the unattended "/RUN" needs none).
inline constexpr int kExitNoDisplay = 3;

// The program's exit code: 0 once the window was closed, kExitNoDisplay
// (logged and told on stderr) when there is no display to show it on, or
// the one named cannot be opened. interrupted: what the start did with an
// interrupted run, told before the main window.
int Run(int& argc, char** argv, const InterruptedRun::Completion& interrupted = {});

// The message about an interrupted run: the summary's first lines beside
// the picture of its outcome, the whole summary under "Подробнее". Nothing
// when there was none.
void ShowInterruptedRun(const InterruptedRun::Completion& interrupted);

} // namespace interactive
