#pragma once
// Helpers of the GUI tests: keys as the platform delivers them (to an open
// popup first), text typed letter by letter (Cyrillic included), and pictures
// of widgets for a person to look at.
#include <QString>
#include <Qt>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QWidget;

namespace testsupport {

// Where a key goes now: the focus widget of an open popup, else fallback.
QWidget* KeyTarget(QWidget* fallback);
// One key press and release; upper-case letters carry Shift.
void PressKey(QWidget* fallback, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString());
// Types each character as its own key (QTest's own typing handles Latin-1 only).
void TypeText(QWidget* fallback, const QString& text);

// A widget as a test's table of widgets names it.
struct NamedWidget {
    std::string name;
    QWidget* widget;
};
// The names of the widgets Tab (or Shift+Tab) gives the focus to, from first
// (included) until the focus comes back to it, at most 64; a widget the
// table does not name is called by its class and text. The window is made
// active first: only an active window's widgets take the keyboard.
std::vector<std::string> TabStops(QWidget* first, const std::vector<NamedWidget>& names, bool backwards = false);
// Makes every modal question a test did not answer a failure (main does it
// once; a test that answered questions puts the guard back).
void InstallModalGuards();
// While one lives, a modal window runs its own loop and the test answers it
// through its buttons: the guard of main() leaves it alone.
class RealModalWindows {
public:
    RealModalWindows();
    ~RealModalWindows();
    RealModalWindows(const RealModalWindows&) = delete;
    RealModalWindows& operator=(const RealModalWindows&) = delete;
};
bool RealModalWindowsAllowed();

// A test whose main thread may hang (in Qt's own loops, where no time-out of
// the test reaches) ends the test program with a failure and the reason when
// it has not gone within the time-out, instead of holding a CPU until CTest
// gives up on it.
class MainThreadWatchdog {
public:
    MainThreadWatchdog(std::string what, std::chrono::seconds timeout);
    ~MainThreadWatchdog();
    MainThreadWatchdog(const MainThreadWatchdog&) = delete;
    MainThreadWatchdog& operator=(const MainThreadWatchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool disarmed_ = false;
    std::thread thread_;
};

// Serves the event loop until done; false after the time-out.
bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60));
// Writes the widget's picture to <build>/screenshots/<name>.png; returns the path.
std::string GrabToPng(QWidget* widget, const std::string& name);
// The whole screen as the display shows it (window manager's frames
// included), written like GrabToPng.
std::string GrabScreenToPng(const std::string& name);
// One picture of top-level windows as they lie on the screen (a window with
// its popup or its hints), written like GrabToPng.
std::string GrabWindowsToPng(const std::vector<QWidget*>& windows, const std::string& name);

} // namespace testsupport
