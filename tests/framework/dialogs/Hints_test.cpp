// The hint windows: what ends a shown hint when it reaches the application
// the way the window system delivers it, the application's own handler kept
// in the chain and given back, two hints at once, and the error hint's
// painting.
#include "framework/controls/TvokEdit.h"
#include "framework/dialogs/Hints.h"
#include "framework/dialogs/TApplicationMessages.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QShortcutEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window with an edit; the hint goes under the edit.
struct HintWindow {
    QWidget window;
    TvokEdit* edit;

    // Shows the window at the given place, 300 by 60, and waits until it is active, so that keys
    // and clicks sent to its handle reach an active window. A constructor cannot return from the
    // test, so a window that never becomes active is recorded as a failure and the test goes on.
    explicit HintWindow(QPoint at = {100, 100}) : edit(new TvokEdit(&window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        window.setGeometry(at.x(), at.y(), 300, 60);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWindow* Handle() { return window.windowHandle(); }
    // The rectangle starts at the edit's bottom-left corner in screen coordinates and is 220 by
    // 40. The tests compare the hint's geometry with it exactly.
    QRect UnderEdit() const {
        const QPoint p = edit->mapToGlobal(QPoint(0, edit->height()));
        return QRect(p, QSize(220, 40));
    }
};

// The application's handler of the test: records what reaches it.
struct RecordingHandler {
    std::vector<QEvent::Type> seen;
    std::vector<QObject*> receivers;
    static const char code;

    // Call records each message's type and receiver and never sets the handled flag, so every
    // message goes on as usual. Code points at the static member below, so a test can tell by that
    // address whether the installed handler is this recorder or a hint's own handler.
    TMessageEvent Event() {
        TMessageEvent e;
        e.Call = [this](QObject* receiver, QEvent* msg, bool&) {
            seen.push_back(msg->type());
            receivers.push_back(receiver);
        };
        e.Code = &code;
        return e;
    }
    int Count(QEvent::Type type) const { return static_cast<int>(std::count(seen.begin(), seen.end(), type)); }
};
// Only the address of this constant is used, as the recorder's identity; its value plays no part.
const char RecordingHandler::code = 0;

// Puts the application's handler back as it was before the test.
struct HandlerGuard {
    // Saves the handler when the guard is made, and the destructor puts it back even when a failed
    // ASSERT ends the test early.
    TMessageEvent saved = TApplicationMessages::OnMessage();
    ~HandlerGuard() { TApplicationMessages::SetOnMessage(saved); }
};

// Sends one vertical wheel step of 120 at local point (10, 10), with no scroll phase and no
// inversion, straight to the window rather than through the event queue.
void Wheel(QWindow* window) {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
}

} // namespace

TEST(HintWindows, MadeAtStartWithTheirColours) {
    ASSERT_NE(ErrorHintWindow, nullptr);
    ASSERT_NE(HelperHintWindow, nullptr);
    EXPECT_EQ(ErrorHintWindow->Color(), TCustomHintWindow::InfoBackground());
    EXPECT_EQ(HelperHintWindow->Color(), QColor(0, 255, 0));
    EXPECT_FALSE(ErrorHintWindow->isVisible());
    EXPECT_TRUE(ErrorHintWindow->windowFlags() & Qt::FramelessWindowHint);
}

// Each case sends one event with a hint shown, and ends tells whether the hint must be hidden
// afterwards. Some cases send the event to a second window, to show that events outside the hint's
// own window end it too.
TEST(HintWindows, WhatEndsAShownHint) {
    struct Case {
        const char* name;
        std::function<void(HintWindow& w, HintWindow& elsewhere)> deliver;
        bool ends;
    };
    const Case cases[] = {
        {"key press", [](HintWindow& w, HintWindow&) { QTest::keyPress(w.Handle(), Qt::Key_A); }, true},
        {"key press in another window", [](HintWindow&, HintWindow& o) { QTest::keyPress(o.Handle(), Qt::Key_F5); },
         true},
        {"key release", [](HintWindow& w, HintWindow&) { QTest::keyRelease(w.Handle(), Qt::Key_A); }, false},
        {"left button press", [](HintWindow& w, HintWindow&) { QTest::mousePress(w.Handle(), Qt::LeftButton); },
         true},
        {"right button press in another window",
         [](HintWindow&, HintWindow& o) { QTest::mousePress(o.Handle(), Qt::RightButton); }, true},
        {"button release", [](HintWindow& w, HintWindow&) { QTest::mouseRelease(w.Handle(), Qt::LeftButton); },
         false},
        {"mouse move", [](HintWindow& w, HintWindow&) { QTest::mouseMove(w.Handle(), QPoint(40, 20)); }, false},
        {"wheel", [](HintWindow& w, HintWindow&) { Wheel(w.Handle()); }, true},
        {"a shortcut's command",
         [](HintWindow& w, HintWindow&) {
             QAction action(&w.window);
             QShortcutEvent command(QKeySequence(Qt::CTRL | Qt::Key_S), 0);
             QCoreApplication::sendEvent(&action, &command);
         },
         true},
        {"the application deactivated",
         [](HintWindow&, HintWindow&) {
             QEvent deactivate(QEvent::ApplicationDeactivate);
             QCoreApplication::sendEvent(qApp, &deactivate);
         },
         true},
        {"a paint of a widget", [](HintWindow& w, HintWindow&) { w.edit->repaint(); }, false},
    };
    // The hints replace the application's handler while they are shown, so the guard puts back
    // whatever handler was set before the test.
    HandlerGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both windows are made anew for each case, so focus, activation and pressed buttons from
        // one case do not carry into the next. The second window sits at y 300, below the first.
        HintWindow w;
        HintWindow elsewhere({100, 300});
        // Making the second window activated it, so the first is activated again before the hint
        // is shown under its edit.
        w.window.activateWindow();
        ErrorHintWindow->ActivateHint(w.UnderEdit(), "Неверный путь к базе данных");
        ASSERT_TRUE(ErrorHintWindow->isVisible());
        EXPECT_EQ(ErrorHintWindow->geometry(), w.UnderEdit());
        c.deliver(w, elsewhere);
        EXPECT_EQ(ErrorHintWindow->isVisible(), !c.ends);
        // This hides a hint that a non-ending case left shown. The releases that follow leave no
        // mouse button held down in either window for the next case.
        ErrorHintWindow->CancelHint();
        for (HintWindow* window : {&w, &elsewhere})
            for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
                QTest::mouseRelease(window->Handle(), button);
    }
}

TEST(HintWindows, TheApplicationsHandlerSeesEveryMessageAndComesBack) {
    HandlerGuard guard;
    RecordingHandler app;
    TApplicationMessages::SetOnMessage(app.Event());
    HintWindow w;
    HelperHintWindow->ActivateHint(w.UnderEdit(), "Введите имя сервера");
    EXPECT_EQ(TApplicationMessages::OnMessage().Code, HelperHintWindow->NewMessageEvent.Code);
    EXPECT_EQ(HelperHintWindow->OldMessageEvent.Code, &RecordingHandler::code);

    // Messages seen while the window was being shown are dropped, so the counts below cover only
    // what is sent from here on.
    app.seen.clear();
    QTest::mouseMove(w.Handle(), QPoint(30, 20));
    QTest::keyRelease(w.Handle(), Qt::Key_Shift);
    EXPECT_TRUE(HelperHintWindow->isVisible());
    // Escape ends the hint, and the counts below check that this ending key press still reached
    // the application's handler exactly once.
    QTest::keyPress(w.Handle(), Qt::Key_Escape);
    EXPECT_FALSE(HelperHintWindow->isVisible());
    EXPECT_EQ(app.Count(QEvent::MouseMove), 1);
    EXPECT_EQ(app.Count(QEvent::KeyRelease), 1);
    EXPECT_EQ(app.Count(QEvent::KeyPress), 1) << "the ending message reaches it too, once";

    // Once the hint ends, the application's own handler is installed again. The B press afterwards
    // is counted once, which shows the hint's handler no longer calls it.
    EXPECT_EQ(TApplicationMessages::OnMessage().Code, &RecordingHandler::code);
    EXPECT_FALSE(HelperHintWindow->DoReturnMessageEvent);
    app.seen.clear();
    QTest::keyPress(w.Handle(), Qt::Key_B);
    EXPECT_EQ(app.Count(QEvent::KeyPress), 1);
}

TEST(HintWindows, AHandlerThatTakesAMessageStopsIt) {
    HandlerGuard guard;
    HintWindow w;
    TMessageEvent eatKeys;
    // Marks only key presses as handled. The test then checks that the hint ends before the
    // handler takes the key, so the edit never receives the X.
    eatKeys.Call = [](QObject*, QEvent* msg, bool& handled) { handled = msg->type() == QEvent::KeyPress; };
    TApplicationMessages::SetOnMessage(eatKeys);
    ErrorHintWindow->ActivateHint(w.UnderEdit(), "Ошибка");
    w.edit->setFocus();
    QTest::keyPress(w.Handle(), Qt::Key_X, Qt::NoModifier);
    EXPECT_FALSE(ErrorHintWindow->isVisible()) << "the hint ends first";
    EXPECT_EQ(w.edit->text(), "") << "the application's handler took the key";
}

TEST(HintWindows, TwoHintsShareOneHook) {
    struct Case {
        const char* name;
        std::function<void(HintWindow&)> end;
    };
    const Case cases[] = {
        {"one key press ends both", [](HintWindow& w) { QTest::keyPress(w.Handle(), Qt::Key_Tab); }},
        {"the first cancelled directly, the second by a click",
         [](HintWindow& w) {
             ErrorHintWindow->CancelHint();
             EXPECT_TRUE(HelperHintWindow->isVisible());
             EXPECT_EQ(TApplicationMessages::OnMessage().Code, HelperHintWindow->NewMessageEvent.Code)
                 << "the hook stays while a hint is shown";
             QTest::mousePress(w.Handle(), Qt::LeftButton);
         }},
        {"the second cancelled directly, the first by the wheel",
         [](HintWindow& w) {
             HelperHintWindow->CancelHint();
             EXPECT_TRUE(ErrorHintWindow->isVisible());
             Wheel(w.Handle());
         }},
        {"both cancelled directly in the order shown",
         [](HintWindow&) {
             ErrorHintWindow->CancelHint();
             HelperHintWindow->CancelHint();
         }},
    };
    // In every case the second hint's saved handler must be the recorder and not the first hint's
    // handler. Showing the error hint again while it is already shown must not wrap the handler a
    // second time.
    HandlerGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler app;
        TApplicationMessages::SetOnMessage(app.Event());
        HintWindow w;
        ErrorHintWindow->ActivateHint(w.UnderEdit(), "Порт занят");
        HelperHintWindow->ActivateHint(w.UnderEdit().translated(0, 45), "Выберите другой порт");
        ErrorHintWindow->ActivateHint(w.UnderEdit(), "Порт занят другим сервером"); // again, while shown
        EXPECT_EQ(HelperHintWindow->OldMessageEvent.Code, &RecordingHandler::code);
        c.end(w);
        EXPECT_FALSE(ErrorHintWindow->isVisible());
        EXPECT_FALSE(HelperHintWindow->isVisible());
        // Whichever way the hints ended, the recorder is the installed handler again. The C press
        // after that must be counted once, not repeated by a leftover hint handler.
        EXPECT_EQ(TApplicationMessages::OnMessage().Code, &RecordingHandler::code);
        app.seen.clear();
        QTest::keyPress(w.Handle(), Qt::Key_C);
        EXPECT_EQ(app.Count(QEvent::KeyPress), 1) << "the application's handler is called once, not through a hint";
    }
}

TEST(HintWindows, AHintFreedWhileShownGivesTheHandlerBack) {
    HandlerGuard guard;
    RecordingHandler app;
    TApplicationMessages::SetOnMessage(app.Event());
    HintWindow w;
    {
        // This hint is a local object: the handler must come back when its destructor runs at the
        // end of the block, with no call to CancelHint.
        TErrorHintWindow hint;
        hint.ActivateHint(w.UnderEdit(), "Временная подсказка");
        EXPECT_NE(TApplicationMessages::OnMessage().Code, &RecordingHandler::code);
    }
    EXPECT_EQ(TApplicationMessages::OnMessage().Code, &RecordingHandler::code);
    QTest::keyPress(w.Handle(), Qt::Key_D);
    EXPECT_EQ(app.Count(QEvent::KeyPress), 1);
}

namespace {

// The box of the pixels darker than the background, in the hint's picture.
struct Ink {
    QRect box;
    QColor darkest = Qt::white;
};

// Scans every pixel of the area, edges included. Pixels with qGray below 160 grow the box; for
// example (200, 0, 0) gives (200*11)/32 = 68, so it counts as ink. The darkest pixel is tracked by
// its red, green and blue sum, starting from 765, so a pure white area leaves the default white.
// The box starts empty, and uniting it with the first one-pixel rectangle gives that rectangle.
Ink InkOf(const QImage& image, const QRect& area) {
    Ink ink;
    int darkest = 255 * 3;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int sum = c.red() + c.green() + c.blue();
            if (qGray(c.rgb()) < 160)
                ink.box = ink.box.united(QRect(x, y, 1, 1));
            if (sum < darkest) {
                darkest = sum;
                ink.darkest = c;
            }
        }
    return ink;
}

// Shows the hint at (200, 200) with the given size, takes a picture of the widget, and cancels the
// hint so it is not left shown.
QImage Picture(TCustomHintWindow& hint, QSize size, const QString& text) {
    hint.ActivateHint(QRect(QPoint(200, 200), size), text);
    const QImage image = hint.grab().toImage();
    hint.CancelHint();
    return image;
}

} // namespace

TEST(HintWindows, ErrorHintPainting) {
    HandlerGuard guard;
    // A tool-tip text colour other than black shows which colour each hint uses.
    const QPalette saved = QToolTip::palette();
    // With the tool-tip text colour set to red, the picture shows which colour each hint draws its
    // text in: the error hint keeps black, and the helper hint uses red.
    QPalette red = saved;
    red.setColor(QPalette::ToolTipText, QColor(200, 0, 0));
    QToolTip::setPalette(red);

    TErrorHintWindow& hint = *ErrorHintWindow;
    const QFontMetrics fm(hint.font());
    {
        SCOPED_TRACE("text origin, colour, frame and background");
        const QImage image = Picture(hint, {200, 40}, "Ш");
        const QRect glyph = fm.tightBoundingRect("Ш");
        // The area leaves out the one-pixel frame, so frame pixels are never counted as ink.
        const Ink ink = InkOf(image, QRect(1, 1, 198, 38));
        // The expected left edge is 1 for the frame, plus 2 for the margin, plus the glyph's left
        // bearing. The top is the baseline at 1 + 2 + ascent, raised by the glyph's top, which
        // lies above the baseline. A difference of one pixel is allowed.
        EXPECT_NEAR(ink.box.left(), 1 + 2 + glyph.left(), 1);
        EXPECT_NEAR(ink.box.top(), 1 + 2 + fm.ascent() + glyph.top(), 1);
        EXPECT_LT(ink.darkest.red(), 60) << "black, not the tool-tip text colour";
        EXPECT_EQ(image.pixelColor(0, 0), TCustomHintWindow::InfoBackground()) << "the frame";
        EXPECT_EQ(image.pixelColor(150, 30), TCustomHintWindow::InfoBackground()) << "the background";
    }
    {
        SCOPED_TRACE("wrapped at the window's width");
        const QString text = "слово слово слово слово слово слово слово слово";
        const QImage image = Picture(hint, {90, 120}, text);
        const Ink ink = InkOf(image, QRect(1, 1, 88, 118));
        // At 90 pixels wide the words wrap onto more than two lines and stay inside the frame. A
        // window 20 pixels wider than the whole text keeps it on one line, so its ink is less than
        // one line spacing high.
        EXPECT_GT(ink.box.height(), 2 * fm.lineSpacing());
        EXPECT_LE(ink.box.right(), 88);
        const QImage oneLine = Picture(hint, {fm.horizontalAdvance(text) + 20, 120}, text);
        EXPECT_LT(InkOf(oneLine, QRect(1, 1, oneLine.width() - 2, 118)).box.height(), fm.lineSpacing());
    }
    {
        SCOPED_TRACE("\"&\" drawn as it is");
        const QImage image = Picture(hint, {200, 40}, "A&B");
        const Ink ink = InkOf(image, QRect(1, 1, 198, 38));
        // If "&" were taken as a mnemonic, the ink would be only about as wide as "AB" and an
        // underline could appear. These bounds require the ampersand's width in the ink and
        // nothing drawn below the underline position.
        EXPECT_GE(ink.box.width(), fm.horizontalAdvance("A&B") - 3);
        EXPECT_GT(ink.box.width(), fm.horizontalAdvance("AB") + fm.horizontalAdvance("&") / 2);
        EXPECT_LT(ink.box.bottom(), 1 + 2 + fm.ascent() + fm.underlinePos()) << "no underline below the letters";
    }
    {
        SCOPED_TRACE("the helper hint: lime green, the tool-tip text colour");
        const QImage image = Picture(*HelperHintWindow, {200, 40}, "Ш");
        EXPECT_EQ(image.pixelColor(150, 30), QColor(0, 255, 0));
        EXPECT_EQ(image.pixelColor(0, 0), TCustomHintWindow::InfoBackground());
        const Ink ink = InkOf(image, QRect(1, 1, 198, 38));
        // On the lime background (0, 255, 0) the darkest pixel belongs to the text. Having more
        // red than blue there shows the helper hint draws in the red tool-tip colour.
        EXPECT_GT(ink.darkest.red(), ink.darkest.blue()) << "red text on green";
    }
    QToolTip::setPalette(saved);
}
