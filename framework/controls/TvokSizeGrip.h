#pragma once
// A triangular grip in one corner of its parent with which the user resizes
// the parent within the screen's work area. The geometry of a drag is a pure
// function of where it began and where the mouse is.
#include <QPoint>
#include <QRect>
#include <QWidget>

enum TSizeGripPostion { sgpTopLeft, sgpTopRight, sgpBottomRight, sgpBottomLeft };
enum TSizeGripChangePosition { sgcpToLeft, sgcpToRight, sgcpToTop, sgcpToBottom };

class TvokSizeGrip : public QWidget {
    Q_OBJECT
public:
    explicit TvokSizeGrip(QWidget* parent);

    TSizeGripPostion Position() const { return FPosition; }
    void SetPosition(TSizeGripPostion position);
    bool TriangleWindow() const { return FTriangleWindow; }
    void SetTriangleWindow(bool triangle);

    // Mirrors the grip to the other side; a move it is already on does nothing.
    void ChangePosition(TSizeGripChangePosition NewPosition);
    static TSizeGripPostion ChangedPosition(TSizeGripPostion position, TSizeGripChangePosition change);

    // Puts the grip into its corner of the parent's client area.
    void UpdatePosition();
    // Cuts the grip to its triangle (or not) and sets the sizing cursor.
    void UpdateWindowRegion();

    // The parent's new rectangle on the screen for a drag from startMouse to
    // mouse that began with the parent at startRect: the dragged edges follow
    // the mouse, never pass the work area, and never make the parent smaller
    // than minimum (0 = no minimum); the opposite edges stay where they were.
    static QRect DragGeometry(TSizeGripPostion position, const QRect& startRect, QPoint startMouse, QPoint mouse,
                              QSize minimum, const QRect& workArea);

signals:
    void OnParentResized(TvokSizeGrip* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect ParentScreenRect() const;
    void DoParentResized();

    QPoint FInitScreenMousePos;
    bool FInternalMove = false;
    QPoint FOldMouseMovePos;
    QRect FParentRect; // the parent on the screen when the drag began
    TSizeGripPostion FPosition = sgpBottomRight;
    bool FTriangleWindow = true;
};
