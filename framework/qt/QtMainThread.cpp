/*
 * Runs calls on the thread that owns a QObject through Qt's event queue. RunOn waits for the call
 * and carries its exception back to the caller, while PostTo queues it and logs whatever it
 * throws. QtMainThread uses a QObject of its own, made on the constructing thread, and the free
 * functions use the QCoreApplication. Both therefore identify the main thread by an object's
 * thread affinity.
 */
#include "framework/qt/QtMainThread.h"

#include "framework/log/FuncsLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>
#include <stdexcept>

namespace {

bool OnThreadOf(const QObject* context) { return QThread::currentThread() == context->thread(); }

void RunOn(QObject* context, const std::function<void()>& fn) {
    // On the object's own thread the call runs directly, since a blocking queued call to the
    // calling thread would wait for itself.
    if (OnThreadOf(context)) {
        fn();
        return;
    }
    // Nothing may leave a slot by exception: it is carried back to the caller.
    std::exception_ptr error;
    const bool queued = QMetaObject::invokeMethod(
        context,
        [&fn, &error] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!queued)
        throw std::runtime_error("QtMainThread: the call could not be queued");
    if (error)
        std::rethrow_exception(error);
}

void PostTo(QObject* context, std::function<void()> fn) {
    // Queued without waiting. fn is moved into the lambda, so it outlives the caller and runs when
    // the context thread's event loop reaches it.
    QMetaObject::invokeMethod(
        context,
        [fn = std::move(fn)] {
            try {
                fn();
            } catch (const std::exception& e) {
                WriteLog(std::string("Error: QtMainThread.Post: ") + e.what());
            } catch (...) {
                WriteLog("Error: QtMainThread.Post: unknown exception");
            }
        },
        Qt::QueuedConnection);
}

} // namespace

QtMainThread::QtMainThread() : context_(std::make_unique<QObject>()) {}

QtMainThread::~QtMainThread() = default;

// True only on the thread that constructed the dispatcher, because context_ belongs to that
// thread.
bool QtMainThread::IsMainThread() const { return OnThreadOf(context_.get()); }

void QtMainThread::RunSync(const std::function<void()>& fn) { RunOn(context_.get(), fn); }

void QtMainThread::Post(std::function<void()> fn) { PostTo(context_.get(), std::move(fn)); }

// Runs the pending events of the calling thread.
void QtMainThread::Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool IsQtMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application, no thread counts as the main thread.
    return app != nullptr && OnThreadOf(app);
}

void RunOnQtMainThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        throw std::runtime_error("QtMainThread: no application to run the call");
    RunOn(app, fn);
}

void PostToQtMainThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        WriteLog("Error: QtMainThread.Post: no application, the call is dropped");
        return;
    }
    PostTo(app, std::move(fn));
}
