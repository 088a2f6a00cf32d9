#pragma once
// The timers that the timer thread (TTimerManager) drives: interval timers
// that fire every so many milliseconds or once, and alarms that fire at
// calendar moments given as sets of allowed seconds, minutes, hours, days,
// months and weekdays, like a cron schedule. A timer fires by telling its
// notification, which sets the event object its owner waits on; nothing runs
// in the owner's thread.
//
// Active, FNeedToFree and fMode are read by the timer thread without a lock,
// so they are atomics; an owner's change takes effect at the next pass.
#include "framework/platform/EventObject.h"
#include "framework/platform/SystemClock.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>

class TVokTimer;

class TNotify {
public:
    // hEventObj belongs to the owner and must outlive the notification; null
    // sets nothing.
    explicit TNotify(platform::EventObject* hEventObj) : hNotify(hEventObj) {}
    virtual ~TNotify() = default;
    TNotify(const TNotify&) = delete;
    TNotify& operator=(const TNotify&) = delete;

    // Sets the event. Runs on the timer thread while a list's lock is held,
    // so an override must not block.
    virtual void Execute();

    platform::EventObject* hNotify;
    TVokTimer* hOwner = nullptr; // set by the timer that takes the notification
    uint32_t Message = 0;        // for the owner; not read here
    uint32_t UParam = 0;
};

class TVokTimer {
public:
    static constexpr uint8_t kModeOneShot = 1; // bit 0: deactivates when it fires
    static constexpr uint8_t kModeCatchUp = 2; // alarms, exactly this mode: a missed moment fires late
    static constexpr uint8_t kStatusInactive = 0x01;
    static constexpr uint8_t kStatusFirstCheck = 0x80; // catch-up alarms: the first check is to come

    TVokTimer(std::unique_ptr<TNotify> NotifyObj, uint8_t Mode, bool Run);
    virtual ~TVokTimer() = default; // frees the notification
    TVokTimer(const TVokTimer&) = delete;
    TVokTimer& operator=(const TVokTimer&) = delete;

    // Starts the timer's count afresh. Not while a running manager holds the
    // timer: call it before AddTimer or after DeleteTimer.
    virtual void Reset() = 0;

    bool Active() const { return (fStatus.load() & kStatusInactive) == 0; }
    void SetActive(bool Value);
    // The manager frees the timer at its next pass (interval timers within
    // 10 ms, alarms within a second); the owner must not touch it after this.
    void SetNeedToFree(bool Value) { FNeedToFree.store(Value); }

    // A one-shot timer becomes inactive, then the notification is told.
    void Fire();

    std::unique_ptr<TNotify> fNotifier;
    std::atomic<bool> FNeedToFree{false};
    std::atomic<uint8_t> fMode;
    std::atomic<uint8_t> fStatus{0};
};

class TVokIntervalTimer : public TVokTimer {
public:
    // Interval 0 fires on every pass.
    TVokIntervalTimer(std::unique_ptr<TNotify> NotifyObj, uint32_t IntervalMs, uint8_t Mode = 0, bool Run = true);
    void Reset() override { Elapsed.store(0); }

    std::atomic<uint32_t> Interval; // milliseconds
    std::atomic<uint32_t> Elapsed{0}; // milliseconds since the last firing
};

// Sets of the values 0 to 63, bit n for the value n.
struct TVokAlarmSchedule {
    static constexpr uint64_t kAny = ~uint64_t{0};
    static uint64_t Bits(std::initializer_list<int> values);
    // Every value from first to last.
    static uint64_t Range(int first, int last);

    uint32_t Tag = 0; // for the owner; not read here
    uint64_t Seconds = kAny;
    uint64_t Minutes = kAny;
    uint64_t Hours = kAny;
    uint64_t Days = kAny;     // of the month, 1 to 31
    uint64_t Months = kAny;   // 1 to 12
    uint64_t WeekDays = kAny; // 0 Sunday to 6 Saturday

    // Every field of t lies in its set; a value above 63 never does.
    bool Matches(const platform::TSystemTime& t) const;
};

class TVokAlarm : public TVokTimer {
public:
    // Mode kModeCatchUp starts with its first check to come: a moment from
    // before the alarm existed is only recorded, never fired.
    TVokAlarm(std::unique_ptr<TNotify> NotifyObj, const TVokAlarmSchedule& Schedule, uint8_t Mode = 0,
              bool Run = true);
    // Forgets the last firing; a catch-up alarm's first check is to come again.
    void Reset() override;

    // The schedule is the alarm's own copy, fixed at construction.
    const TVokAlarmSchedule Schedule;
    platform::TSystemTime LastFired; // written by the timer thread only
};
