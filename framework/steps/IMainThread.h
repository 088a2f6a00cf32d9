#pragma once
// The seam between workers and the thread that owns the windows. The core
// libraries call through it; the GUI supplies a Qt adapter, unattended runs
// and tests the headless one.
#include <functional>

class IMainThread {
public:
    virtual ~IMainThread() = default;

    virtual bool IsMainThread() const = 0;
    // Runs fn on the main thread and waits for it; called on the main thread it
    // runs at once. An exception of fn reaches the caller.
    virtual void RunSync(const std::function<void()>& fn) = 0;
    // Queues fn for the main thread without waiting.
    virtual void Post(std::function<void()> fn) = 0;
    // On the main thread: runs what is queued (the message loop's turn).
    virtual void Pump() = 0;
};
