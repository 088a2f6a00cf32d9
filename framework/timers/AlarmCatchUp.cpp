/*
 * Searches backward from now for the latest moment an alarm schedule allows. Each schedule field
 * is a 64-bit set tested with In. HighestUpTo finds a set's largest member up to a limit, and
 * LatestTimeBefore uses it to pick a time of day. LatestScheduledBefore walks months and days
 * backward, tracking the weekday, until a day yields a valid time.
 */
#include "framework/timers/AlarmCatchUp.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int kYearsBack = 41;
constexpr int kFirstYear = 1601; // the earliest year of the Windows system time

// Bit n of a set stands for value n; values outside 0..63 are never members.
bool In(uint64_t set, int value) { return value >= 0 && value < 64 && (set >> value & 1u) != 0; }

// The highest value of the set in 0..limit; -1 when none.
int HighestUpTo(uint64_t set, int limit) {
    if (limit < 0)
        return -1;
    // For limit 5 the mask is 0x3F; with the set holding 2 and 40, the result is 2.
    const uint64_t mask = limit >= 63 ? ~uint64_t{0} : (uint64_t{1} << (limit + 1)) - 1;
    const uint64_t within = set & mask;
    return within == 0 ? -1 : 63 - std::countl_zero(within);
}

struct TimeOfDay {
    int hour = -1, minute = -1, second = -1;
    bool valid() const { return hour >= 0 && minute >= 0 && second >= 0; }
};

// The latest allowed time of day strictly before h:m:s; h = 24 asks for the
// latest of the whole day.
TimeOfDay LatestTimeBefore(const TVokAlarmSchedule& s, int h, int m, int sec) {
    const int lastSecond = HighestUpTo(s.Seconds, 59);
    const int lastMinute = HighestUpTo(s.Minutes, 59);
    // Example schedule: hours 8 and 20, minutes 0 and 30, second 0. At 20:15:10, minute 15 is not
    // in the set, so the earlier minute 0 gives 20:00:00.
    if (h < 24 && In(s.Hours, h)) {
        if (In(s.Minutes, m))
            if (const int x = HighestUpTo(s.Seconds, std::min(sec, 60) - 1); x >= 0)
                return {h, m, x};
        if (const int x = HighestUpTo(s.Minutes, m - 1); x >= 0 && lastSecond >= 0)
            return {h, x, lastSecond};
    }
    // Otherwise the latest hour before h, with the latest minute and second. At 08:00:00 in the
    // example schedule no hour lies before 8, so hour is -1 and the result is invalid.
    return {HighestUpTo(s.Hours, std::min(h, 24) - 1), lastMinute, lastSecond};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

} // namespace

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

int DayOfWeek(int year, int month, int day) {
    static constexpr int kOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    // Counting January and February in the year before puts the leap day at the end of the counted
    // year; 2024-03-01 gives 5, a Friday.
    return (year + year / 4 - year / 100 + year / 400 + kOffset[month - 1] + day) % 7;
}

std::optional<platform::TSystemTime> LatestScheduledBefore(const TVokAlarmSchedule& s,
                                                           const platform::TSystemTime& now) {
    int year = now.wYear;
    int month = now.wMonth;
    if (month < 1 || month > 12 || year < kFirstYear)
        return std::nullopt;
    for (int step = 0; step <= kYearsBack * 12; ++step) {
        const bool thisMonth = step == 0;
        if (In(s.Months, month)) {
            // Today is clamped to the month's length; earlier months start from their last day.
            const int first = thisMonth ? std::min<int>(now.wDay, DaysInMonth(year, month)) : DaysInMonth(year, month);
            int weekday = DayOfWeek(year, month, first);
            // (weekday + 6) % 7 steps back one day of the week in step with day.
            for (int day = first; day >= 1; --day, weekday = (weekday + 6) % 7) {
                if (!In(s.Days, day) || !In(s.WeekDays, weekday))
                    continue;
                const bool today = thisMonth && day == now.wDay;
                const TimeOfDay t = today ? LatestTimeBefore(s, now.wHour, now.wMinute, now.wSecond)
                                          : LatestTimeBefore(s, 24, 0, 0);
                if (t.valid())
                    return platform::TSystemTime{static_cast<uint16_t>(year),     static_cast<uint16_t>(month),
                                                 static_cast<uint16_t>(weekday),  static_cast<uint16_t>(day),
                                                 static_cast<uint16_t>(t.hour),   static_cast<uint16_t>(t.minute),
                                                 static_cast<uint16_t>(t.second), 0};
                // A past day that matches but gives no time means the schedule allows no time of
                // day at all, so no earlier day can match either.
                if (!today)
                    return std::nullopt; // no time of day is allowed at all
            }
        }
        if (--month == 0) {
            month = 12;
            // Years before 1601 lie outside the system time, so the search stops there.
            if (--year < kFirstYear)
                break;
        }
    }
    return std::nullopt;
}
