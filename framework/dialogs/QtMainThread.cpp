/*
 * Runs functions on the thread that owned the context object when the constructor made it. RunSync
 * waits for the result and rethrows its exception. Post queues without waiting and only logs
 * failures. Pump serves the pending events.
 */
#include "framework/dialogs/QtMainThread.h"

#include "framework/log/FuncsLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>
#include <stdexcept>

QtMainThread::QtMainThread() : context_(std::make_unique<QObject>()) {}

QtMainThread::~QtMainThread() = default;

bool QtMainThread::IsMainThread() const { return QThread::currentThread() == context_->thread(); }

void QtMainThread::RunSync(const std::function<void()>& fn) {
    // On that thread the call runs at once, because a blocking queued call there would wait on
    // itself.
    if (IsMainThread()) {
        fn();
        return;
    }
    // Nothing may leave a slot by exception: it is carried back to the caller.
    std::exception_ptr error;
    const bool queued = QMetaObject::invokeMethod(
        context_.get(),
        [&fn, &error] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!queued)
        throw std::runtime_error("QtMainThread.RunSync: the call could not be queued");
    if (error)
        std::rethrow_exception(error);
}

void QtMainThread::Post(std::function<void()> fn) {
    // fn is moved into the lambda because the caller does not wait for it to run.
    QMetaObject::invokeMethod(
        context_.get(),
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

void QtMainThread::Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
