#pragma once
// The moment a catch-up alarm looks back to when the present second does not
// match its schedule: the latest scheduled moment before now.
#include "framework/platform/SystemClock.h"
#include "framework/timers/VokTimers.h"

#include <optional>

// The rule: the latest moment strictly before now, to the second, whose
// second, minute, hour, day, month and weekday all lie in the schedule, on a
// real calendar date. So a borrow walks back through the calendar: from the
// time of day to the days before, from the first of a month to the end of the
// month before (its own length: the 30th of April, the 28th or 29th of
// February), from January to December of the year before. A day that does
// not exist in its month (the 31st of April, the 29th of February outside a
// leap year) is no moment. Weekdays count too: a Monday alarm looks back to a
// Monday, not to the same time yesterday. The search goes back 41 years (the
// 29th of February falls on a given weekday at most 40 years apart); a
// schedule with no moment in that time has none, and the answer is empty.
std::optional<platform::TSystemTime> LatestScheduledBefore(const TVokAlarmSchedule& schedule,
                                                           const platform::TSystemTime& now);

// Day of the week of a date, 0 Sunday to 6 Saturday.
int DayOfWeek(int year, int month, int day);
int DaysInMonth(int year, int month);
