#pragma once
// A frameless hint that a control shows next to itself with a text of its
// own, apart from the application's tool-tips. Once shown, it disappears by
// itself at the user's next key press, button press, wheel turn, command or
// activation change anywhere in the application (not at releases or moves).
// For that it puts a hook in as the application's message handler; the hook
// calls the handler it found for every message, and the last hint that
// ends gives that handler back. Hints shown at the same time share the one
// hook, so none of them loses the application's handler and each ends at the
// first ending message.
#include "framework/dialogs/TApplicationMessages.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>

class QPainter;

class TCustomHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TCustomHintWindow(QWidget* AOwner = nullptr);
    ~TCustomHintWindow() override;

    // The application's handler before the hint hooked itself in.
    TMessageEvent OldMessageEvent;
    // The hint's hook.
    TMessageEvent NewMessageEvent;
    // The hint owes the application the return of its handler.
    bool DoReturnMessageEvent = false;

    // Shows AHint in the screen rectangle Rect and hooks the hint in.
    void ActivateHint(const QRect& Rect, const QString& AHint);
    // Hides the hint and unhooks it.
    void CancelHint();
    // Whether a message ends the hint.
    static bool IsHintMsg(const QEvent& Msg);

    const QString& Caption() const { return FCaption; }
    // The background of the text.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);
    // The text area: the window inside its one-pixel frame.
    QRect ClientRect() const;
    // The system's tool-tip colours.
    static QColor InfoBackground();
    static QColor InfoText();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Paints the text area (the painter's origin is its top left): the
    // standard hint painting, the caption in the tool-tip text colour.
    virtual void Paint(QPainter& canvas);
    // The caption 2 pixels in from the left and the top, word-wrapped at the
    // width, "&" drawn as it is.
    void DrawCaption(QPainter& canvas, const QColor& color) const;

private:
    struct Hook;
    static void RunHook(Hook& hook, QObject* receiver, QEvent* msg, bool& handled);

    QString FCaption;
    QColor FColor;
    std::shared_ptr<Hook> hook_;
};
