#include "framework/dialogs/TCustomHintWindow.h"

#include <QEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <vector>

// The one hook of every hint shown: the application's handler before the
// first of them, and the hints that end at the next ending message.
struct TCustomHintWindow::Hook {
    TMessageEvent Old;
    std::vector<TCustomHintWindow*> Windows;
};

namespace {
// What the hint hook's handlers have in common (a method's code).
const char kHintHookCode = 0;
} // namespace

TCustomHintWindow::TCustomHintWindow(QWidget* AOwner)
    : QWidget(AOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FColor(InfoBackground()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QToolTip::font());
}

TCustomHintWindow::~TCustomHintWindow() {
    // A hint freed while shown gives the application its handler back.
    if (DoReturnMessageEvent)
        CancelHint();
}

QColor TCustomHintWindow::InfoBackground() { return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase); }

QColor TCustomHintWindow::InfoText() { return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipText); }

void TCustomHintWindow::SetColor(const QColor& color) {
    FColor = color;
    update();
}

QRect TCustomHintWindow::ClientRect() const { return rect().adjusted(1, 1, -1, -1); }

void TCustomHintWindow::ActivateHint(const QRect& Rect, const QString& AHint) {
    FCaption = AHint;
    setGeometry(Rect);
    show();
    update();

    DoReturnMessageEvent = true;
    const TMessageEvent current = TApplicationMessages::OnMessage();
    std::shared_ptr<Hook> hook;
    if (current.Code == &kHintHookCode) {
        hook = std::static_pointer_cast<Hook>(current.Data); // another hint's hook: share it
    } else {
        hook = std::make_shared<Hook>();
        hook->Old = current;
        TMessageEvent mine;
        mine.Call = [hook](QObject* receiver, QEvent* msg, bool& handled) { RunHook(*hook, receiver, msg, handled); };
        mine.Code = &kHintHookCode;
        mine.Data = hook;
        TApplicationMessages::SetOnMessage(mine);
    }
    if (hook_ && hook_ != hook)
        std::erase(hook_->Windows, this);
    hook_ = hook;
    if (std::find(hook->Windows.begin(), hook->Windows.end(), this) == hook->Windows.end())
        hook->Windows.push_back(this);
    OldMessageEvent = hook->Old;
    NewMessageEvent = TApplicationMessages::OnMessage();
}

void TCustomHintWindow::RunHook(Hook& hook, QObject* receiver, QEvent* msg, bool& handled) {
    if (IsHintMsg(*msg)) {
        const std::vector<TCustomHintWindow*> windows = hook.Windows; // each one leaves the list
        for (TCustomHintWindow* window : windows)
            window->CancelHint();
    }
    if (hook.Old)
        hook.Old.Call(receiver, msg, handled);
}

void TCustomHintWindow::CancelHint() {
    if (DoReturnMessageEvent) {
        if (hook_) {
            std::erase(hook_->Windows, this);
            if (hook_->Windows.empty())
                TApplicationMessages::SetOnMessage(hook_->Old);
            hook_.reset();
        }
        DoReturnMessageEvent = false;
    }
    hide();
}

bool TCustomHintWindow::IsHintMsg(const QEvent& Msg) {
    switch (Msg.type()) {
    // keys, buttons and the wheel (their releases and moves do not end it)
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    // commands of menus and shortcuts
    case QEvent::Shortcut:
    // the application's activation
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
    case QEvent::ApplicationStateChange:
        return true;
    default:
        return false;
    }
}

void TCustomHintWindow::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    // The frame in the tool-tip background colour, in place of the standard one.
    canvas.setPen(QPen(InfoBackground(), 1));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(0, 0, width() - 1, height() - 1);
    const QRect client = ClientRect();
    canvas.translate(client.topLeft());
    canvas.setClipRect(QRect(QPoint(0, 0), client.size()));
    canvas.fillRect(QRect(QPoint(0, 0), client.size()), FColor);
    Paint(canvas);
}

void TCustomHintWindow::Paint(QPainter& canvas) { DrawCaption(canvas, InfoText()); }

void TCustomHintWindow::DrawCaption(QPainter& canvas, const QColor& color) const {
    const QRect client = ClientRect();
    const QRect area(2, 2, client.width() - 2, client.height() - 2);
    canvas.setPen(color);
    canvas.setFont(font());
    // No Qt::TextShowMnemonic: "&" is drawn as it is.
    canvas.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FCaption);
}
