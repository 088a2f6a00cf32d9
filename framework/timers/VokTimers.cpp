/*
 * Fires timers and matches alarm schedules. A timer's status byte holds an inactive bit, plus a
 * first-check bit for catch-up alarms. Fire clears a one-shot timer's active state before telling
 * its notification, which sets the owner's event when there is one. A schedule keeps each calendar
 * field as a 64-bit set, and a clock reading matches only when every field's value is in its set.
 */
#include "framework/timers/VokTimers.h"

void TNotify::Execute() {
    if (hNotify != nullptr)
        hNotify->Set();
}

TVokTimer::TVokTimer(std::unique_ptr<TNotify> NotifyObj, uint8_t Mode, bool Run)
    : fNotifier(std::move(NotifyObj)), fMode(Mode), fStatus(Run ? 0 : kStatusInactive) {
    if (fNotifier)
        fNotifier->hOwner = this;
}

void TVokTimer::SetActive(bool Value) {
    // fetch_and clears only the inactive bit, so a pending first-check bit (0x80) survives.
    if (Value)
        fStatus.fetch_and(static_cast<uint8_t>(~kStatusInactive));
    else
        fStatus.fetch_or(kStatusInactive);
}

void TVokTimer::Fire() {
    // Mode is tested as a bit here, so mode 3 is one-shot too.
    if (fMode.load() & kModeOneShot)
        SetActive(false);
    if (fNotifier)
        fNotifier->Execute();
}

TVokIntervalTimer::TVokIntervalTimer(std::unique_ptr<TNotify> NotifyObj, uint32_t IntervalMs, uint8_t Mode, bool Run)
    : TVokTimer(std::move(NotifyObj), Mode, Run), Interval(IntervalMs) {}

uint64_t TVokAlarmSchedule::Bits(std::initializer_list<int> values) {
    uint64_t set = 0;
    for (const int v : values)
        if (v >= 0 && v < 64)
            set |= uint64_t{1} << v;
    return set;
}

uint64_t TVokAlarmSchedule::Range(int first, int last) {
    uint64_t set = 0;
    // The range is clipped to 0 to 63, so Range(-5, 2) gives bits 0 to 2; first above last gives
    // the empty set.
    for (int v = first < 0 ? 0 : first; v <= last && v < 64; ++v)
        set |= uint64_t{1} << v;
    return set;
}

namespace {
// Checking value < 64 first keeps the shift count below 64.
bool In(uint64_t set, uint16_t value) { return value < 64 && (set >> value & 1u) != 0; }
} // namespace

bool TVokAlarmSchedule::Matches(const platform::TSystemTime& t) const {
    // An empty set in any field means the schedule never matches.
    return In(Seconds, t.wSecond) && In(Minutes, t.wMinute) && In(Hours, t.wHour) && In(Days, t.wDay) &&
           In(Months, t.wMonth) && In(WeekDays, t.wDayOfWeek);
}

TVokAlarm::TVokAlarm(std::unique_ptr<TNotify> NotifyObj, const TVokAlarmSchedule& Schedule, uint8_t Mode, bool Run)
    : TVokTimer(std::move(NotifyObj), Mode, Run), Schedule(Schedule) {
    // This tests equality, so mode 3 does not arm the first check.
    if (Mode == kModeCatchUp)
        fStatus.fetch_or(kStatusFirstCheck);
}

void TVokAlarm::Reset() {
    LastFired = {};
    if (fMode.load() == kModeCatchUp)
        fStatus.fetch_or(kStatusFirstCheck);
}
