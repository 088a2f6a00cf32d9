// The message windows on a real X display: the window manager is told to
// offer no move (so the title bar drags nothing), and dragging the picture
// moves the window.
#include "framework/dialogs/TInfMessageDetailForm.h"
#include "framework/dialogs/TInfMessageForm.h"
#include "framework/dialogs/TitleBarHold.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Shows the window and waits until its hints are set.
template <class Form>
bool ShownAndHeld(Form& form) {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    for (int i = 0; i < 100 && (infmsg::WindowManagerFunctions(&form) & infmsg::kMwmFuncMove) != 0; ++i)
        QTest::qWait(20);
    return (infmsg::WindowManagerFunctions(&form) & infmsg::kMwmFuncMove) == 0;
}

TEST(InfMessageX11, TheTitleBarMovesNothingThePictureDoes) {
    TInfMessageForm form;
    form.SetText("Текст сообщения");
    form.SetDlgType(TMsgDlgType::mtInformation);
    ASSERT_TRUE(ShownAndHeld(form));
    // Closing stays offered: only the move is taken away.
    EXPECT_NE(infmsg::WindowManagerFunctions(&form) & (1u << 5), 0u);

    const QPoint before = form.pos();
    QTest::mousePress(form.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(form.Image1, QPoint(40, 30));
    QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(form.pos(), before + QPoint(30, 20));
}

TEST(InfMessageX11, TheDetailWindowIsHeldToo) {
    TInfMessageDetailForm form;
    form.SetText("Текст");
    ASSERT_TRUE(ShownAndHeld(form));
}

} // namespace
