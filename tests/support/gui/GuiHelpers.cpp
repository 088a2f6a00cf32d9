/*
 * Drives Qt widgets the way a user would in GUI tests and records what they show. Keys go to the
 * focus widget of an open popup before the given fallback, and TabStops walks the focus chain
 * through PressKey. A process-wide counter, raised by each live RealModalWindows, tells the modal
 * guard whether a dialog may run its own loop. InstallModalGuards turns any ModalHooks question a
 * test left unanswered into a failure. The grab functions write PNG files into one screenshot
 * folder and return their paths.
 */
#include "tests/support/gui/GuiHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

#include "framework/qt/ModalHooks.h"

namespace testsupport {

QWidget* KeyTarget(QWidget* fallback) {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return fallback;
}

void PressKey(QWidget* fallback, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // KeyTarget is asked again for the release, so a press that opens or closes a popup sends its
    // release to whatever now takes the keys.
    QTest::sendKeyEvent(QTest::Press, KeyTarget(fallback), key, text, modifiers);
    QTest::sendKeyEvent(QTest::Release, KeyTarget(fallback), key, text, modifiers);
}

void TypeText(QWidget* fallback, const QString& text) {
    for (QChar c : text) {
        // The key code is the upper-case character's code point: 'b' becomes 'B', 66, which is
        // Qt::Key_B; the text still carries 'b' itself.
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        // Only upper-case letters get Shift; digits and punctuation go without it.
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        PressKey(fallback, key, modifiers, QString(c));
    }
}

std::vector<std::string> TabStops(QWidget* first, const std::vector<NamedWidget>& names, bool backwards) {
    // The table is searched first, so an entry naming nullptr wins over "(nothing)".
    const auto name = [&](const QWidget* w) -> std::string {
        for (const NamedWidget& n : names)
            if (n.widget == w)
                return n.name;
        if (w == nullptr)
            return "(nothing)";
        std::string unnamed = w->metaObject()->className();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            unnamed += " \"" + button->text().toStdString() + "\"";
        return unnamed;
    };
    QWidget* window = first->window();
    window->activateWindow();
    // A one-entry list makes a comparison with the expected stops fail with the reason in it.
    if (!QTest::qWaitForWindowActive(window))
        return {"(the window is not active)"};
    first->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    std::vector<std::string> stops{name(QApplication::focusWidget())};
    // The bound of 64 ends a chain whose focus never comes back to first.
    for (int i = 0; i < 64; ++i) {
        // The current focus widget is the fallback, so Tab reaches it unless a popup is open.
        PressKey(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                 backwards ? Qt::ShiftModifier : Qt::NoModifier);
        // The first widget is not listed a second time; coming back to it ends the walk.
        if (QApplication::focusWidget() == first)
            break;
        stops.push_back(name(QApplication::focusWidget()));
    }
    return stops;
}

namespace {
// It is a count, not a flag, so nested RealModalWindows objects keep real windows allowed until
// the last one goes.
std::atomic<int> realModalWindows{0};
} // namespace

RealModalWindows::RealModalWindows() { ++realModalWindows; }
RealModalWindows::~RealModalWindows() { --realModalWindows; }
bool RealModalWindowsAllowed() { return realModalWindows > 0; }

MainThreadWatchdog::MainThreadWatchdog(std::string what, std::chrono::seconds timeout)
    : thread_([this, what = std::move(what), timeout] {
          std::unique_lock lock(mutex_);
          // The predicate covers spurious wakeups and a disarm that came before the wait began.
          if (done_.wait_for(lock, timeout, [this] { return disarmed_; }))
              return;
          std::fprintf(stderr, "FAILED: %s: the main thread did not come back within %lld s\n", what.c_str(),
                       static_cast<long long>(timeout.count()));
          std::fflush(stderr);
          // _Exit ends the process without running destructors or atexit handlers.
          std::_Exit(1);
      }) {}

MainThreadWatchdog::~MainThreadWatchdog() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the waiting thread cannot miss it between its check and its wait.
        disarmed_ = true;
    }
    done_.notify_one();
    thread_.join();
}

bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // done is checked before the deadline, so a condition already met returns true even with a
    // zero time-out.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from spinning when no events are waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void InstallModalGuards() {
    ModalHooks::SetQuestionAnswerer([](const ModalHooks::Question& q) {
        ADD_FAILURE() << "unanswered question: " << q.text.toStdString();
        // Cancel lets the code go on as if the user declined.
        return QMessageBox::Cancel;
    });
    ModalHooks::SetFileNameAnswerer([](const QString& caption, const QString&) -> std::optional<QString> {
        ADD_FAILURE() << "unanswered file question: " << caption.toStdString();
        return std::nullopt;
    });
    ModalHooks::SetDialogRunner({}); // a window's modal loop meets the guard of main()
}

namespace {

QString ScreenshotPath(const std::string& name) {
    const QString dir = QString::fromUtf8(DBC_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    // For example, name "main" gives "<dir>/main.png".
    return dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
}

} // namespace

std::string GrabToPng(QWidget* widget, const std::string& name) {
    const QString path = ScreenshotPath(name);
    widget->grab().save(path, "PNG");
    return path.toStdString();
}

std::string GrabScreenToPng(const std::string& name) {
    const QString path = ScreenshotPath(name);
    QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG");
    return path.toStdString();
}

std::string GrabWindowsToPng(const std::vector<QWidget*>& windows, const std::string& name) {
    // A null QRect united with another gives that other, so area becomes the bounding box: windows
    // at (100,100) 200x100 and (250,150) 100x100 give (100,100) 250x150.
    QRect area;
    for (const QWidget* w : windows)
        area = area.united(w->geometry());
    QImage picture(area.size(), QImage::Format_RGB32);
    // The fill colours any part of the box that no window covers.
    picture.fill(QColor(0xd8, 0xdc, 0xe2));
    QPainter painter(&picture);
    for (QWidget* w : windows)
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    // Painting must be finished before the image is saved.
    painter.end();
    const QString path = ScreenshotPath(name);
    picture.save(path, "PNG");
    return path.toStdString();
}

} // namespace testsupport
