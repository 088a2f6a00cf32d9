#pragma once
// The clocks the timer thread runs on: the system tick count (milliseconds
// since an arbitrary start, 32 bits wide, so it wraps after 49.7 days), a
// sleep to the next multiple of a tick period, and the local time in the
// layout of the Windows system time.
#include <cstdint>

namespace platform {

// The fields of the Windows SYSTEMTIME, in its order.
struct TSystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0; // 0 Sunday .. 6 Saturday
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
    friend bool operator==(const TSystemTime&, const TSystemTime&) = default;
};

// The tick count (GetTickCount): a monotonic clock that does not jump with
// the wall clock.
uint32_t TickCount_sys() noexcept;

// Sleeps until the tick count reaches its next multiple of periodMs: the
// absolute wake-up keeps passes on that grid however long a pass took.
void SleepToNextTickMultiple_sys(uint32_t periodMs) noexcept;

// The local time now; no allocation once the time zone is known.
TSystemTime LocalTime_sys() noexcept;

} // namespace platform
