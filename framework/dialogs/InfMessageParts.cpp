/*
 * Helpers for the information message windows: the picture for a dialog kind, taken from the
 * style's standard message icons, buttons with standard icons, a Tahoma font sized in pixels, a
 * text colour from a packed number, and dragging a window by one of its widgets. Dragging uses an
 * event filter that moves the top-level window itself while the left button is held.
 */
#include "framework/dialogs/InfMessageParts.h"

#include "framework/controls/TvokButton.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace infmsg {

namespace {

// The window follows the mouse while the left button, pressed on the widget,
// is held: the window manager is not asked (it offers no move for these
// windows, see TitleBarHold).
class WindowDragger : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            // grab_ keeps the press point relative to the window: a press at (500,300) on a window
            // at (400,250) stores (100,50), so each move puts the corner at the mouse minus
            // (100,50).
            grab_ = mouse->globalPosition().toPoint() - window->pos();
            dragging_ = true;
            // Returning true keeps the press from the widget itself.
            return true;
        }
        case QEvent::MouseMove:
            // Moves with no press on this widget pass through untouched.
            if (!dragging_)
                return false;
            window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grab_);
            return true;
        case QEvent::MouseButtonRelease:
            if (!dragging_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            dragging_ = false;
            return true;
        default:
            return false;
        }
    }

private:
    bool dragging_ = false;
    QPoint grab_; // the mouse's offset from the window's corner
};

} // namespace

// The indices follow the order of KindPicture's table; mtCustom gets -1, meaning no picture.
int PictureIndex(TMsgDlgType kind) {
    switch (kind) {
    case TMsgDlgType::mtWarning: return 0;
    case TMsgDlgType::mtConfirmation: return 1;
    case TMsgDlgType::mtInformation: return 2;
    case TMsgDlgType::mtError: return 3;
    case TMsgDlgType::mtCustom: break;
    }
    return -1;
}

QPixmap KindPicture(int index) {
    static const QStyle::StandardPixmap pictures[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxQuestion,
                                                      QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxCritical};
    // Any index outside 0 to 3, -1 included, gives a null pixmap.
    if (index < 0 || index > 3)
        return {};
    return QApplication::style()->standardIcon(pictures[index]).pixmap(kPictureSize, kPictureSize);
}

int ShowKindPicture(QLabel* image, TMsgDlgType kind) {
    const int index = PictureIndex(kind);
    // A kind without a picture hides the label instead of leaving it empty.
    if (index < 0) {
        image->hide();
        return index;
    }
    image->setPixmap(KindPicture(index));
    image->show();
    return index;
}

QIcon ButtonIcon(ButtonPicture picture) {
    switch (picture) {
    case kTick: return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    case kCancelSign: return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
    case kInfoSign: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return {};
}

TvokButton* MakeButton(QWidget* parent, const QString& text, QSize size, ButtonPicture picture) {
    auto* b = new TvokButton(text, parent);
    b->resize(size);
    b->setIcon(ButtonIcon(picture));
    b->setIconSize(QSize(32, 32));
    return b;
}

QFont TahomaPx(int px) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(px);
    return f;
}

// Red sits in the low byte, then green, then blue: 0x0000FF gives red and 0xFF0000 blue.
void SetTextColour(QWidget* text, uint32_t colour) {
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                            static_cast<int>((colour >> 16) & 0xFF)));
    text->setPalette(p);
}

// The filter is a child of the widget, so it is deleted with it.
void DragWindowBy(QWidget* widget) { widget->installEventFilter(new WindowDragger(widget)); }

} // namespace infmsg
