#pragma once
// The application's message handler: one handler that sees each event the
// application takes in from the window system or its event queue, before a
// widget does, and may stop it (Handled). It is one event filter on the
// application that calls whichever handler is installed now, so a hint
// window can put its own in while it is shown, chain to the one it found and
// give that back afterwards.
//
// Qt hands an event from the window system first to the window (QWindow) and
// only then, the same or a translated event, to the widget under it and on
// up to its parents when none takes it. The handler sees such an event once,
// at the window: events whose receiver is a widget are not passed to it.
#include <QObject>
#include <functional>
#include <memory>

class QEvent;

// A handler, like a method pointer: code (Code) bound to an object (Data).
// Two handlers with the same Code run the same method, whichever object they
// are bound to.
struct TMessageEvent {
    std::function<void(QObject* Receiver, QEvent* Msg, bool& Handled)> Call;
    const void* Code = nullptr;
    std::shared_ptr<void> Data;

    explicit operator bool() const { return static_cast<bool>(Call); }
};

class TApplicationMessages {
public:
    TApplicationMessages() = delete;

    // The handler installed now; an empty one when there is none.
    static TMessageEvent OnMessage();
    // Installs the handler; an empty one removes it. Main thread, with a
    // QApplication; without one nothing happens.
    static void SetOnMessage(TMessageEvent handler);
};
