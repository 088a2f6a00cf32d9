#pragma once
// The main-thread dispatcher without a window system: calls queue up until
// the main thread pumps (the unattended run's waiting loop and the tests do).
#include "framework/steps/IMainThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class HeadlessMainThread : public IMainThread {
public:
    // The constructing thread is the main thread.
    HeadlessMainThread();

    bool IsMainThread() const override;
    void RunSync(const std::function<void()>& fn) override;
    void Post(std::function<void()> fn) override;
    void Pump() override;
    // Pumps until pred() holds, waking for each queued call or every interval.
    void PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds interval);

private:
    std::thread::id mainId_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> queue_;
};
