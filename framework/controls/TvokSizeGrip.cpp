/*
 * Draws a resize grip and keeps it in one corner of its parent, moving it back there after the
 * parent is resized or the grip is moved from outside. Dragging it with the left button resizes
 * the parent from the rectangle it had at the press, within the parent's minimum size and the
 * available area of its screen, and emits OnParentResized when the size really changes.
 * SetPosition and SetTriangleWindow reshape and move it through UpdateWindowRegion.
 */
#include "framework/controls/TvokSizeGrip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QStyle>

TvokSizeGrip::TvokSizeGrip(QWidget* parent) : QWidget(parent) {
    // A square as large as a scroll bar is wide.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    resize(extent, extent);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Watching the parent lets the grip follow each resize.
    if (parent)
        parent->installEventFilter(this);
    UpdateWindowRegion();
}

void TvokSizeGrip::SetPosition(TSizeGripPostion position) {
    if (position == FPosition)
        return;
    FPosition = position;
    UpdateWindowRegion();
}

void TvokSizeGrip::SetTriangleWindow(bool triangle) {
    if (triangle == FTriangleWindow)
        return;
    FTriangleWindow = triangle;
    UpdateWindowRegion();
}

// Mirrors a corner across the side named by the change; e.g. bottom-right moved to the top is
// top-right, while a change that does not apply, such as to the left from a left corner, keeps the
// corner.
TSizeGripPostion TvokSizeGrip::ChangedPosition(TSizeGripPostion position, TSizeGripChangePosition change) {
    switch (change) {
    case sgcpToLeft:
        if (position == sgpTopRight)
            return sgpTopLeft;
        if (position == sgpBottomRight)
            return sgpBottomLeft;
        break;
    case sgcpToRight:
        if (position == sgpTopLeft)
            return sgpTopRight;
        if (position == sgpBottomLeft)
            return sgpBottomRight;
        break;
    case sgcpToTop:
        if (position == sgpBottomRight)
            return sgpTopRight;
        if (position == sgpBottomLeft)
            return sgpTopLeft;
        break;
    case sgcpToBottom:
        if (position == sgpTopRight)
            return sgpBottomRight;
        if (position == sgpTopLeft)
            return sgpBottomLeft;
        break;
    }
    return position;
}

void TvokSizeGrip::ChangePosition(TSizeGripChangePosition NewPosition) {
    SetPosition(ChangedPosition(FPosition, NewPosition));
}

void TvokSizeGrip::UpdateWindowRegion() {
    const int w = width(), h = height();
    // The mask keeps only the half of the square that lies toward the corner.
    if (FTriangleWindow) {
        QPolygon triangle;
        switch (FPosition) {
        case sgpBottomRight:
            triangle << QPoint(0, h) << QPoint(w, h) << QPoint(w, 0);
            break;
        case sgpBottomLeft:
            triangle << QPoint(w, h) << QPoint(0, h) << QPoint(0, 0);
            break;
        case sgpTopLeft:
            triangle << QPoint(w - 1, 0) << QPoint(0, 0) << QPoint(0, h - 1);
            break;
        case sgpTopRight:
            triangle << QPoint(w, h - 1) << QPoint(w, 0) << QPoint(1, 0);
            break;
        }
        setMask(QRegion(triangle, Qt::WindingFill));
    } else {
        clearMask();
    }
    update();
    UpdatePosition();
    // The cursor's diagonal matches the corner: falling for top-left and bottom-right, rising for
    // the others.
    const bool falling = FPosition == sgpTopLeft || FPosition == sgpBottomRight;
    setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
}

void TvokSizeGrip::UpdatePosition() {
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int cw = parent->width(), ch = parent->height();
    QPoint to;
    switch (FPosition) {
    case sgpTopLeft:
        to = QPoint(0, 0);
        break;
    case sgpTopRight:
        to = QPoint(cw - width(), 0);
        break;
    case sgpBottomRight:
        to = QPoint(cw - width(), ch - height());
        break;
    case sgpBottomLeft:
        to = QPoint(0, ch - height());
        break;
    }
    // Marks the move as the grip's own, so moveEvent does not place it again.
    FInternalMove = true;
    move(to);
    FInternalMove = false;
}

QRect TvokSizeGrip::DragGeometry(TSizeGripPostion position, const QRect& startRect, QPoint startMouse, QPoint mouse,
                                 QSize minimum, const QRect& workArea) {
    // Edges as exclusive coordinates: right = left + width.
    int left = startRect.x(), top = startRect.y();
    int right = left + startRect.width(), bottom = top + startRect.height();
    const int waLeft = workArea.x(), waTop = workArea.y();
    const int waRight = waLeft + workArea.width(), waBottom = waTop + workArea.height();
    // Sizes below 1 are raised to 1, so the result is never empty.
    const int minW = std::max(1, minimum.width()), minH = std::max(1, minimum.height());

    // Right corners move the right edge and keep the left one; left corners do the opposite.
    if (position == sgpTopRight || position == sgpBottomRight) {
        // E.g. a rect at x 100, 200 wide, dragged from x 300 to 350 is 250 wide; dragged to 2100
        // in a work area 1920 wide, the 2000 is cut to 1820, so the edge stops at the area's
        // right.
        int w = startRect.width() + (mouse.x() - startMouse.x());
        if (left + w > waRight)
            w -= left + w - waRight;
        right = left + std::max(w, minW);
    } else {
        int w = startRect.width() + (startMouse.x() - mouse.x());
        if (right - w < waLeft)
            w -= waLeft - (right - w);
        left = right - std::max(w, minW);
    }
    if (position == sgpBottomLeft || position == sgpBottomRight) {
        int h = startRect.height() + (mouse.y() - startMouse.y());
        if (top + h > waBottom)
            h -= top + h - waBottom;
        bottom = top + std::max(h, minH);
    } else {
        int h = startRect.height() + (startMouse.y() - mouse.y());
        if (bottom - h < waTop)
            h -= waTop - (bottom - h);
        // The bottom edge stays where it was, and the minimum pushes the top up when needed.
        top = bottom - std::max(h, minH);
    }
    return QRect(left, top, right - left, bottom - top);
}

QRect TvokSizeGrip::ParentScreenRect() const {
    const QWidget* parent = parentWidget();
    return QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
}

void TvokSizeGrip::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (!parentWidget())
        return;
    // The press only records where the drag starts; each move computes the size from these values,
    // not from the last step.
    FInitScreenMousePos = event->globalPosition().toPoint();
    FOldMouseMovePos = FInitScreenMousePos;
    FParentRect = ParentScreenRect();
}

void TvokSizeGrip::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    QWidget* parent = parentWidget();
    const QPoint p = event->globalPosition().toPoint();
    // Moves without the left button, moves made by the grip itself and moves to the same point are
    // ignored.
    if (!parent || !(event->buttons() & Qt::LeftButton) || FInternalMove || p == FOldMouseMovePos)
        return;
    // The screen under the parent's centre at the press, or else the parent's own screen, bounds
    // the drag.
    QScreen* screen = QGuiApplication::screenAt(FParentRect.center());
    if (!screen)
        screen = parent->screen();
    const QRect next = DragGeometry(FPosition, FParentRect, FInitScreenMousePos, p, parent->minimumSize(),
                                    screen->availableGeometry());
    FOldMouseMovePos = p;
    const QSize before = parent->size();
    // A child parent's global rect is turned into coordinates of its own parent.
    if (parent->isWindow())
        parent->setGeometry(next);
    else
        parent->setGeometry(QRect(parent->parentWidget()->mapFromGlobal(next.topLeft()), next.size()));
    // The signal fires only when the size changed, not when setGeometry only moved the parent or
    // kept its old size.
    if (parent->size() != before)
        DoParentResized();
    UpdatePosition();
}

void TvokSizeGrip::DoParentResized() { emit OnParentResized(this); }

void TvokSizeGrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    // Drawn for the bottom-right corner and mirrored into the others.
    QTransform t;
    if (FPosition == sgpBottomLeft || FPosition == sgpTopLeft)
        t = t.translate(w, 0).scale(-1, 1);
    if (FPosition == sgpTopRight || FPosition == sgpTopLeft)
        t = QTransform(t).translate(0, h).scale(1, -1);
    painter.setTransform(t);
    const QPalette& pal = palette();
    // The lines repeat in groups of four: one light, two dark and one in the button colour.
    const QColor colours[4] = {pal.color(QPalette::Light), pal.color(QPalette::Dark), pal.color(QPalette::Dark),
                               pal.color(QPalette::Button)};
    for (int offset = 1; offset < w; offset += 4)
        for (int k = 0; k < 4; ++k) {
            const int d = offset + k;
            painter.setPen(colours[k]);
            // Each line runs from the right edge to the bottom edge; with a width of 16, the line
            // at d = 1 runs from (15, 0) to (0, 15), the full diagonal.
            painter.drawLine(QPoint(w - 1, h - 1 - (w - d)), QPoint(w - 1 - (w - d), h - 1));
        }
}

void TvokSizeGrip::moveEvent(QMoveEvent* event) {
    // A move made from outside is undone by snapping back to the corner.
    if (!FInternalMove)
        UpdatePosition();
    QWidget::moveEvent(event);
}

bool TvokSizeGrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        UpdatePosition();
    return QWidget::eventFilter(watched, event);
}
