#pragma once
// The main-thread dispatcher over Qt's event loop. A worker's RunSync is a
// blocking queued call into the main thread (so the main thread must keep its
// event loop running, or pump, while a worker waits); on the main thread the
// call runs at once, which is what keeps a main-thread caller from deadlocking.
#include "framework/steps/IMainThread.h"

#include <functional>
#include <memory>

class QObject;

class QtMainThread : public IMainThread {
public:
    // Made on the thread that owns the QCoreApplication, after it exists.
    QtMainThread();
    ~QtMainThread() override;
    QtMainThread(const QtMainThread&) = delete;
    QtMainThread& operator=(const QtMainThread&) = delete;

    bool IsMainThread() const override;
    void RunSync(const std::function<void()>& fn) override;
    // An exception of a posted call has no caller to reach: it is logged.
    void Post(std::function<void()> fn) override;
    void Pump() override;

private:
    std::unique_ptr<QObject> context_;
};

// The same over the QCoreApplication itself, for code that has no dispatcher
// at hand. The main thread is the application's; without one there is none.
bool IsQtMainThread();
// Runs fn on the main thread and waits for it (at once there); its exception
// reaches the caller. Throws when there is no application or the call cannot be queued.
void RunOnQtMainThread(const std::function<void()>& fn);
// Queues fn to the main thread's event loop; its exception is logged. Without
// an application the call is dropped and logged.
void PostToQtMainThread(std::function<void()> fn);
