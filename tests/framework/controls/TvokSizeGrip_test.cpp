/*
 * Tests the size grip in three ways: the geometry a drag gives for each corner, how a grip
 * position is mirrored when it changes side, and a live grip that stays in its window's corner and
 * resizes the window. DragGeometry takes the grip position, the start rectangle, the press point,
 * the current mouse point, a minimum size and a work area, and returns the new rectangle, so its
 * table needs no window. The widget test drives the real event path: a press, a move with the left
 * button held, then a release.
 */
#include "framework/controls/TvokSizeGrip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

// Each case drags from (500, 350). For bottom-right to (550, 380), the delta (50, 30) turns
// 200x100 into 250x130. To (1200, 1000), the width 900 is cut to 600 so the right edge meets 1000.
TEST(TvokSizeGrip, DragGeometryTable) {
    const QRect work(0, 0, 1000, 800);
    const QRect start(400, 300, 200, 100); // right edge 600, bottom 400
    const QSize minimum(150, 60);
    struct Case {
        const char* name;
        TSizeGripPostion position;
        QPoint mouse; // from (500, 350)
        QRect expected;
    };
    // Top-left moves the left and top edges. Dragged to (900, 700), the width would be -200, so it
    // is held at 150 and the left edge becomes 600 - 150 = 450, which keeps the right edge in
    // place.
    const Case cases[] = {
        {"bottom-right grows with the mouse", sgpBottomRight, {550, 380}, {400, 300, 250, 130}},
        {"bottom-right stops at the work area", sgpBottomRight, {1200, 1000}, {400, 300, 600, 500}},
        {"bottom-right keeps the minimum", sgpBottomRight, {100, 100}, {400, 300, 150, 60}},
        {"top-left keeps the bottom-right corner", sgpTopLeft, {450, 320}, {350, 270, 250, 130}},
        {"top-left stops at the work area", sgpTopLeft, {-500, -500}, {0, 0, 600, 400}},
        {"top-left keeps the minimum too", sgpTopLeft, {900, 700}, {450, 340, 150, 60}},
        {"top-right: right and top edges move", sgpTopRight, {520, 330}, {400, 280, 220, 120}},
        {"bottom-left: left and bottom edges move", sgpBottomLeft, {480, 370}, {380, 300, 220, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TvokSizeGrip::DragGeometry(c.position, start, {500, 350}, c.mouse, minimum, work), c.expected);
    }
    // No minimum (0) still leaves at least a pixel.
    const QRect tiny = TvokSizeGrip::DragGeometry(sgpBottomRight, start, {500, 350}, {0, 0}, {}, work);
    EXPECT_GE(tiny.width(), 1);
    EXPECT_GE(tiny.height(), 1);
}

// Moving to a side mirrors only a corner that sits on the other side. A corner already on that
// side stays as it is, in each of the four directions.
TEST(TvokSizeGrip, ChangePositionMirrorsOnlyToTheOtherSide) {
    struct Case {
        TSizeGripPostion from;
        TSizeGripChangePosition change;
        TSizeGripPostion to;
    };
    const Case cases[] = {
        {sgpTopRight, sgcpToLeft, sgpTopLeft},         {sgpBottomRight, sgcpToLeft, sgpBottomLeft},
        {sgpTopLeft, sgcpToLeft, sgpTopLeft},          {sgpTopLeft, sgcpToRight, sgpTopRight},
        {sgpBottomLeft, sgcpToRight, sgpBottomRight},  {sgpBottomRight, sgcpToRight, sgpBottomRight},
        {sgpBottomRight, sgcpToTop, sgpTopRight},      {sgpBottomLeft, sgcpToTop, sgpTopLeft},
        {sgpTopRight, sgcpToTop, sgpTopRight},         {sgpTopRight, sgcpToBottom, sgpBottomRight},
        {sgpTopLeft, sgcpToBottom, sgpBottomLeft},     {sgpBottomLeft, sgcpToBottom, sgpBottomLeft},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvokSizeGrip::ChangedPosition(c.from, c.change), c.to) << c.from << " " << c.change;
}

TEST(TvokSizeGrip, StaysInItsCornerAndResizesItsWindow) {
    QWidget window;
    window.setMinimumSize(120, 80);
    window.setGeometry(100, 100, 200, 150);
    TvokSizeGrip grip(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(grip.geometry().bottomRight(), window.rect().bottomRight());

    window.resize(260, 190);
    EXPECT_EQ(grip.geometry().bottomRight(), window.rect().bottomRight());
    grip.move(3, 3);
    EXPECT_EQ(grip.geometry().bottomRight(), window.rect().bottomRight()) << "a stray move puts it back";

    grip.SetPosition(sgpTopLeft);
    EXPECT_EQ(grip.pos(), QPoint(0, 0));
    grip.SetPosition(sgpBottomRight);

    int resized = 0;
    QObject::connect(&grip, &TvokSizeGrip::OnParentResized, [&] { ++resized; });
    const QPoint inside(grip.width() - 2, grip.height() - 2);
    QTest::mousePress(&grip, Qt::LeftButton, Qt::NoModifier, inside);
    // The move is built by hand so its buttons field holds LeftButton. The 30x20 step then turns
    // 260x190 into 290x210 and fires OnParentResized once.
    QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(30, 20)),
                     QPointF(grip.mapToGlobal(inside + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&grip, &move);
    QTest::mouseRelease(&grip, Qt::LeftButton, Qt::NoModifier, inside + QPoint(30, 20));
    EXPECT_EQ(window.size(), QSize(290, 210));
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(grip.geometry().bottomRight(), window.rect().bottomRight());
}
