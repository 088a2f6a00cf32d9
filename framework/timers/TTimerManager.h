#pragma once
// The timer thread: one for the whole program, started by the framework's
// start-up at the highest priority the process may give it and stopped at
// shut-down. Every 10 ms of the tick count a pass advances the interval
// timers by the time since the previous pass; once per second of local time
// it checks the alarms. Owners add and delete timers from any thread; each
// list has its own lock, held for a whole pass over it (so notifications run
// under it and must not block), and the two are never held together.
//
// A pass allocates nothing. Its clock is injectable and Pass is public, so
// tests drive passes and time themselves without the thread.
#include "framework/platform/SystemClock.h"
#include "framework/timers/VokTimers.h"

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ITimerClock {
public:
    virtual ~ITimerClock() = default;
    virtual uint32_t TickCount() = 0;
    virtual platform::TSystemTime LocalTime() = 0;
    // Returns when the next pass is due.
    virtual void WaitForNextPass() = 0;
};

// The system's clocks; passes fall on multiples of 10 ms of the tick count.
class TSystemTimerClock : public ITimerClock {
public:
    uint32_t TickCount() override { return platform::TickCount_sys(); }
    platform::TSystemTime LocalTime() override { return platform::LocalTime_sys(); }
    void WaitForNextPass() override;
};

class TTimerManager {
public:
    static constexpr uint32_t kPassMs = 10;

    // clock: null takes the system's. CreateSuspended: no thread until Start.
    explicit TTimerManager(std::unique_ptr<ITimerClock> clock = nullptr, bool CreateSuspended = false);
    // Ends the thread and waits for it, then frees every timer of both lists.
    ~TTimerManager();
    TTimerManager(const TTimerManager&) = delete;
    TTimerManager& operator=(const TTimerManager&) = delete;

    // Starts the thread and returns once it runs at its priority.
    void Start();
    void Terminate() { terminated_.store(true); }
    void WaitFor();
    bool Terminated() const { return terminated_.load(); }

    // The manager takes the timer (interval timers into one list, any other
    // kind into the alarm list) and frees it when it stops or when the
    // timer's NeedToFree is set. The pointer returned is the owner's handle.
    TVokTimer* AddTimer(std::unique_ptr<TVokTimer> Item);
    // Takes the timer out of its list and hands it back; empty when the
    // manager does not hold it (any more).
    std::unique_ptr<TVokTimer> DeleteTimer(TVokTimer* Item);

    // One pass, without the wait before it: interval timers by the tick
    // count's delta, alarms when the local second has changed.
    void Pass();
    static void AdvanceTimer(TVokIntervalTimer& timer, uint32_t delta);
    static void CheckAlarm(TVokAlarm& alarm, const platform::TSystemTime& now);

    // Passes touch the timers only while this is True.
    std::atomic<bool> UpdateTimers{true};

    // The thread's kernel id; 0 before Start.
    long ThreadId() const { return threadId_.load(); }
    // The scheduling the thread got ("SCHED_FIFO 99", "nice 0 ..."); empty before Start.
    const std::string& Priority() const { return priority_; }

private:
    void Execute();
    void LogPriorityOnce();

    std::unique_ptr<ITimerClock> clock_;
    std::mutex timerListLock_;
    std::vector<std::unique_ptr<TVokTimer>> TimerList; // interval timers only
    std::mutex alarmListLock_;
    std::vector<std::unique_ptr<TVokTimer>> AlarmList;
    uint32_t LastTicks = 0;     // timer thread (or the caller of Pass) only
    uint16_t LastSecond = 0xFFFF; // no second yet: the first pass checks the alarms

    std::atomic<bool> terminated_{false};
    std::atomic<long> threadId_{0};
    std::string priority_; // written before started_ counts down, read after
    std::latch started_{1};
    std::atomic<bool> priorityLogged_{false};
    std::thread thread_;
};

// The one manager of the program (unit start-up and shut-down).
void StartTimerManager();
void StopTimerManager();
// Null outside start-up .. shut-down.
TTimerManager* TimerManager();
