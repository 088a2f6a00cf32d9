// Alarms against an injected local time: once per matching second, the
// catch-up of a moment that passed unnoticed, and the roll-back that finds
// that moment (month ends, the 29th of February, the year before).
#include "framework/timers/AlarmCatchUp.h"
#include "tests/framework/timers/TimerFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using platform::TSystemTime;

// Weekdays are worked out from the date.
TSystemTime At(int y, int mo, int d, int h, int mi, int s) {
    // Fields go as year, month, weekday, day, hour, minute, second and a trailing 0, the order
    // FakeTimerClock uses for Wednesday 15.05.2024, so the weekday sits third.
    return {static_cast<uint16_t>(y), static_cast<uint16_t>(mo), static_cast<uint16_t>(DayOfWeek(y, mo, d)),
            static_cast<uint16_t>(d), static_cast<uint16_t>(h),  static_cast<uint16_t>(mi),
            static_cast<uint16_t>(s), 0};
}

// Only Hours, Minutes and Seconds are narrowed to one value each. Months, Days and WeekDays keep
// what a default schedule holds, which the cases treat as every day.
TVokAlarmSchedule Daily(int h, int mi, int s) {
    TVokAlarmSchedule sch;
    sch.Hours = TVokAlarmSchedule::Bits({h});
    sch.Minutes = TVokAlarmSchedule::Bits({mi});
    sch.Seconds = TVokAlarmSchedule::Bits({s});
    return sch;
}

// Takes the schedule by value and returns the changed copy, so it wraps a Daily call, as in
// OnDay(Daily(0, 0, 0), Bits({1}), Bits({1})) for midnight on the 1st of January.
TVokAlarmSchedule OnDay(TVokAlarmSchedule sch, uint64_t months, uint64_t days) {
    sch.Months = months;
    sch.Days = days;
    return sch;
}

} // namespace

namespace {

// One pass of the manager; fired is the running total since the alarm was added, not the firings
// of this pass alone.
struct AlarmStep {
    TSystemTime now; // what the pass sees
    int fired;       // firings counted after it
};

// mode is kModeOneShot, kModeCatchUp or 0 for neither; leaving lastFiredAtEnd empty skips the
// LastFired check.
struct AlarmCase {
    const char* name;
    TVokAlarmSchedule schedule;
    uint8_t mode;
    std::vector<AlarmStep> steps;
    bool activeAtEnd;
    std::optional<TSystemTime> lastFiredAtEnd;
};

// Lets GoogleTest print a case by its name in failure messages.
void PrintTo(const AlarmCase& c, std::ostream* os) { *os << c.name; }

class AlarmPasses : public testing::TestWithParam<AlarmCase> {};

// Only the second is narrowed, so the cases see it fire each minute at second 0, at 10:01:00 and
// again at 10:02:00.
TVokAlarmSchedule SecondZero() {
    TVokAlarmSchedule sch;
    sch.Seconds = TVokAlarmSchedule::Bits({0});
    return sch;
}

} // namespace

// Each step sets the fake local time and runs one pass, so the steps form one sequence on a single
// manager and alarm. The count is checked after each pass, then activity at the end and, when
// given, LastFired.
TEST_P(AlarmPasses, FireAtTheScheduledSeconds) {
    const AlarmCase& c = GetParam();
    DrivenManager m;
    const auto a = m.Alarm(c.schedule, c.mode);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        m.PassAt(c.steps[i].now);
        EXPECT_EQ(a.notify->count, c.steps[i].fired) << "after pass " << i + 1;
    }
    EXPECT_EQ(a.timer->Active(), c.activeAtEnd);
    if (c.lastFiredAtEnd) {
        // The cast holds because DrivenManager::Alarm adds a TVokAlarm.
        EXPECT_EQ(static_cast<TVokAlarm*>(a.timer)->LastFired, *c.lastFiredAtEnd);
    }
}

// In CatchUpFiresLateOnceButNotOnItsFirstCheck, the 01:00 pass records the 14th's 03:00 without
// firing. The 05:00 pass finds the 15th's 03:00 unfired and fires once. LastFired ends as that
// moment, 03:00, not the pass time 05:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmPasses,
    testing::Values(
        AlarmCase{"SecondZeroOncePerMinute",
                  SecondZero(),
                  0,
                  {{At(2024, 5, 15, 10, 0, 59), 0},
                   {At(2024, 5, 15, 10, 1, 0), 1},
                   {At(2024, 5, 15, 10, 1, 0), 1}, // the same second is not even checked again
                   // The wall clock is set back a second and the loop sees 10:01:00 again.
                   {At(2024, 5, 15, 10, 0, 59), 1},
                   {At(2024, 5, 15, 10, 1, 0), 1},
                   {At(2024, 5, 15, 10, 1, 30), 1},
                   {At(2024, 5, 15, 10, 2, 0), 2}},
                  true,
                  At(2024, 5, 15, 10, 2, 0)},
        // The manager's very first pass checks alarms whatever its second.
        AlarmCase{"FirstPassInSecondZero", SecondZero(), 0, {{At(2024, 5, 15, 10, 0, 0), 1}}, true, std::nullopt},
        AlarmCase{"OneShot",
                  SecondZero(),
                  TVokTimer::kModeOneShot,
                  {{At(2024, 5, 15, 10, 0, 0), 1}, {At(2024, 5, 15, 10, 0, 30), 1}, {At(2024, 5, 15, 10, 1, 0), 1}},
                  false,
                  std::nullopt},
        AlarmCase{"YearlyFiresAgainNextYear",
                  OnDay(Daily(0, 0, 0), TVokAlarmSchedule::Bits({1}), TVokAlarmSchedule::Bits({1})),
                  0,
                  {{At(2024, 1, 1, 0, 0, 0), 1}, {At(2024, 1, 1, 0, 0, 1), 1}, {At(2025, 1, 1, 0, 0, 0), 2}},
                  true,
                  std::nullopt},
        AlarmCase{"CatchUpFiresLateOnceButNotOnItsFirstCheck",
                  Daily(3, 0, 0),
                  TVokTimer::kModeCatchUp,
                  {// First check: yesterday's 03:00 is recorded, not fired.
                   {At(2024, 5, 15, 1, 0, 0), 0},
                   {At(2024, 5, 15, 1, 0, 1), 0},
                   // The machine slept through 03:00: it fires late, once.
                   {At(2024, 5, 15, 5, 0, 0), 1},
                   {At(2024, 5, 15, 5, 0, 1), 1}},
                  true,
                  At(2024, 5, 15, 3, 0, 0)},
        AlarmCase{"CatchUpSeenOnTimeFiresOnce",
                  Daily(3, 0, 0),
                  TVokTimer::kModeCatchUp,
                  {{At(2024, 5, 16, 2, 59, 59), 0}, {At(2024, 5, 16, 3, 0, 0), 1}, {At(2024, 5, 16, 3, 0, 1), 1}},
                  true,
                  At(2024, 5, 16, 3, 0, 0)},
        AlarmCase{"WithoutCatchUpAMissedMomentIsLost",
                  Daily(3, 0, 0),
                  0,
                  {{At(2024, 5, 15, 1, 0, 0), 0}, {At(2024, 5, 15, 5, 0, 0), 0}},
                  true,
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// moment is what LatestScheduledBefore should return for now, empty when no earlier moment matches
// at all.
struct RollBackCase {
    const char* name;
    TVokAlarmSchedule schedule;
    TSystemTime now;
    std::optional<TSystemTime> moment;
};

void PrintTo(const RollBackCase& c, std::ostream* os) { *os << c.name; }

class RollBack : public testing::TestWithParam<RollBackCase> {};

// WeekDays bit 1 is Monday here: from Wednesday 15.05.2024 10:00 the answer is Monday the 13th at
// the given hour.
TVokAlarmSchedule Mondays(int h) {
    TVokAlarmSchedule sch = Daily(h, 0, 0);
    sch.WeekDays = TVokAlarmSchedule::Bits({1});
    return sch;
}

// Noon on 29 February that is also a Sunday. The 2024 one falls on a Thursday, so the roll-back
// goes back through the leap years to 2004.
TVokAlarmSchedule Feb29Sundays() {
    TVokAlarmSchedule sch = OnDay(Daily(12, 0, 0), TVokAlarmSchedule::Bits({2}), TVokAlarmSchedule::Bits({29}));
    sch.WeekDays = TVokAlarmSchedule::Bits({0});
    return sch;
}

// Hours holds only bits that no hour of a day can have, so no moment ever matches and the case
// expects an empty result.
TVokAlarmSchedule NoHour() {
    TVokAlarmSchedule sch;
    sch.Hours = TVokAlarmSchedule::Bits({24, 40}); // values no day has
    return sch;
}

// kAny lets any month match; kFeb allows February alone.
const uint64_t kAny = TVokAlarmSchedule::kAny;
const uint64_t kFeb = TVokAlarmSchedule::Bits({2});

} // namespace

// The whole optional is compared, so an empty result passes only where the case expects one.
TEST_P(RollBack, LatestScheduledMomentBeforeNow) {
    const RollBackCase& c = GetParam();
    EXPECT_EQ(LatestScheduledBefore(c.schedule, c.now), c.moment);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollBack,
    testing::Values(
        RollBackCase{"EarlierToday", Daily(3, 0, 0), At(2024, 5, 15, 10, 15, 20), At(2024, 5, 15, 3, 0, 0)},
        RollBackCase{"Yesterday", Daily(23, 30, 0), At(2024, 5, 15, 10, 0, 0), At(2024, 5, 14, 23, 30, 0)},
        // A moment matching now itself is not before now.
        RollBackCase{"NowExcluded", Daily(10, 15, 20), At(2024, 5, 15, 10, 15, 20), At(2024, 5, 14, 10, 15, 20)},
        RollBackCase{"EarlierSecondSameMinute",
                     [] {
                         // Seconds 0 and 30: from 10:15:20 the 30 of this minute is still ahead,
                         // so the answer is 10:15:00.
                         TVokAlarmSchedule s;
                         s.Seconds = TVokAlarmSchedule::Bits({0, 30});
                         return s;
                     }(),
                     At(2024, 5, 15, 10, 15, 20), At(2024, 5, 15, 10, 15, 0)},
        // No 31st in April: the latest 31st before the 15th of May is in March.
        RollBackCase{"ThirtyFirstSkipsApril", OnDay(Daily(12, 0, 0), kAny, TVokAlarmSchedule::Bits({31})),
                     At(2024, 5, 15, 10, 0, 0), At(2024, 3, 31, 12, 0, 0)},
        // The 1st borrows the last second of February, 28 days long in 2023.
        RollBackCase{"MonthEndOfShortFebruary", Daily(23, 59, 59), At(2023, 3, 1, 0, 0, 0), At(2023, 2, 28, 23, 59, 59)},
        RollBackCase{"MonthEndOfLeapFebruary", Daily(23, 59, 59), At(2024, 3, 1, 0, 0, 0), At(2024, 2, 29, 23, 59, 59)},
        RollBackCase{"Feb29FromTheNextDay", OnDay(Daily(12, 0, 0), kFeb, TVokAlarmSchedule::Bits({29})),
                     At(2024, 3, 1, 0, 0, 0), At(2024, 2, 29, 12, 0, 0)},
        RollBackCase{"Feb29SkipsYearsWithoutIt", OnDay(Daily(12, 0, 0), kFeb, TVokAlarmSchedule::Bits({29})),
                     At(2027, 6, 1, 0, 0, 0), At(2024, 2, 29, 12, 0, 0)},
        RollBackCase{"Feb29OnASundayTwentyYearsBack", Feb29Sundays(), At(2024, 5, 15, 0, 0, 0),
                     At(2004, 2, 29, 12, 0, 0)},
        // Out of January the year follows.
        RollBackCase{"YearBorrow",
                     OnDay(Daily(23, 59, 0), TVokAlarmSchedule::Bits({12}), TVokAlarmSchedule::Bits({31})),
                     At(2025, 1, 1, 0, 0, 10), At(2024, 12, 31, 23, 59, 0)},
        RollBackCase{"YearBorrowFromEarlyJanuary", Daily(23, 0, 0), At(2025, 1, 1, 22, 0, 0),
                     At(2024, 12, 31, 23, 0, 0)},
        // Wednesday the 15th: the Monday before.
        RollBackCase{"WeekdayCounts", Mondays(9), At(2024, 5, 15, 10, 0, 0), At(2024, 5, 13, 9, 0, 0)},
        RollBackCase{"April31NeverExists",
                     OnDay(Daily(12, 0, 0), TVokAlarmSchedule::Bits({4}), TVokAlarmSchedule::Bits({31})),
                     At(2024, 5, 15, 10, 0, 0), std::nullopt},
        RollBackCase{"NoHourOfTheDayAllowed", NoHour(), At(2024, 5, 15, 10, 0, 0), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
