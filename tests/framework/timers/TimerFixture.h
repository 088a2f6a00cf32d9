#pragma once
// A timer manager without its thread, on a clock the test sets: each Pass
// sees exactly the tick count and local time the test gave it.
#include "framework/timers/TTimerManager.h"

#include <memory>

class FakeTimerClock : public ITimerClock {
public:
    uint32_t ticks = 0;
    platform::TSystemTime now{2024, 5, 3, 15, 10, 0, 0, 0}; // Wednesday 15.05.2024 10:00:00
    uint32_t TickCount() override { return ticks; }
    platform::TSystemTime LocalTime() override { return now; }
    void WaitForNextPass() override {}
};

// Counts its firings.
class CountingNotify : public TNotify {
public:
    CountingNotify() : TNotify(nullptr) {}
    void Execute() override { ++count; }
    int count = 0;
};

class DrivenManager {
public:
    explicit DrivenManager(uint32_t startTicks = 0) {
        auto fake = std::make_unique<FakeTimerClock>();
        fake->ticks = startTicks;
        clock = fake.get();
        manager = std::make_unique<TTimerManager>(std::move(fake), true);
    }

    struct Added {
        TVokTimer* timer;
        CountingNotify* notify;
    };
    Added Interval(uint32_t ms, uint8_t mode = 0) { return Add<TVokIntervalTimer>(ms, mode); }
    Added Alarm(const TVokAlarmSchedule& schedule, uint8_t mode = 0) { return Add<TVokAlarm>(schedule, mode); }

    uint32_t Elapsed(const Added& a) const { return static_cast<TVokIntervalTimer*>(a.timer)->Elapsed.load(); }

    // A pass after ms more of the tick count.
    void PassAfter(uint32_t ms) {
        clock->ticks += ms;
        manager->Pass();
    }
    // A pass that sees the local time.
    void PassAt(const platform::TSystemTime& t) {
        clock->now = t;
        manager->Pass();
    }

    FakeTimerClock* clock;
    std::unique_ptr<TTimerManager> manager;

private:
    template <typename Timer, typename Arg>
    Added Add(const Arg& arg, uint8_t mode) {
        auto notify = std::make_unique<CountingNotify>();
        CountingNotify* n = notify.get();
        return {manager->AddTimer(std::make_unique<Timer>(std::move(notify), arg, mode)), n};
    }
};
