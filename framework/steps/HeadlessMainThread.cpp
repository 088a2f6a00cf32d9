/*
 * Keeps a mutex-guarded queue of calls that run only when the constructing thread calls Pump or
 * PumpUntil. A RunSync from another thread queues its call and blocks on a promise until a pump
 * has run it.
 */
#include "framework/steps/HeadlessMainThread.h"

#include <exception>
#include <future>

HeadlessMainThread::HeadlessMainThread() : mainId_(std::this_thread::get_id()) {}

bool HeadlessMainThread::IsMainThread() const { return std::this_thread::get_id() == mainId_; }

void HeadlessMainThread::RunSync(const std::function<void()>& fn) {
    if (IsMainThread()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto result = done.get_future();
    // fn and done are captured by reference, which holds because result.get() does not return
    // before the queued call has set the promise.
    Post([&fn, &done] {
        try {
            fn();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    result.get();
}

void HeadlessMainThread::Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    queued_.notify_all();
}

void HeadlessMainThread::Pump() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs outside the lock, so fn may Post again; the loop continues until the queue is
        // empty, including those new calls.
        fn();
    }
}

void HeadlessMainThread::PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds interval) {
    for (;;) {
        Pump();
        if (pred())
            return;
        std::unique_lock lock(mutex_);
        // Wakes as soon as a call is queued, or after interval, so pred is checked again.
        queued_.wait_for(lock, interval, [this] { return !queue_.empty(); });
    }
}
