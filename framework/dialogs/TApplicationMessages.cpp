#include "framework/dialogs/TApplicationMessages.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const char* const kFilterName = "TApplicationMessages";

// Lives as a child of the application, so the handler belongs to the
// application and goes with it.
class MessageFilter : public QObject {
public:
    explicit MessageFilter(QObject* app) : QObject(app) {
        setObjectName(QString::fromLatin1(kFilterName));
        app->installEventFilter(this);
    }

    TMessageEvent handler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!handler || watched->isWidgetType())
            return false;
        // A copy: the handler may install another one while it runs.
        const TMessageEvent current = handler;
        bool handled = false;
        current.Call(watched, event, handled);
        return handled;
    }
};

MessageFilter* Filter(bool create) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (auto* found = app->findChild<QObject*>(QString::fromLatin1(kFilterName), Qt::FindDirectChildrenOnly))
        return static_cast<MessageFilter*>(found);
    return create ? new MessageFilter(app) : nullptr;
}

} // namespace

TMessageEvent TApplicationMessages::OnMessage() {
    const MessageFilter* filter = Filter(false);
    return filter ? filter->handler : TMessageEvent{};
}

void TApplicationMessages::SetOnMessage(TMessageEvent handler) {
    if (MessageFilter* filter = Filter(static_cast<bool>(handler)))
        filter->handler = std::move(handler);
}
