/*
 * Reads the monotonic clock in milliseconds to give a 32-bit tick count and to sleep until the
 * next multiple of a period on that count, and reads the wall clock as broken-down local time.
 */
#include "framework/platform/SystemClock.h"

#include <cerrno>
#include <ctime>

namespace platform {

namespace {

uint64_t MonotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 5 s and 250000000 ns give 5250 ms.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

} // namespace

// Keeping the low 32 bits makes the count wrap to zero about every 49.7 days.
uint32_t TickCount_sys() noexcept { return static_cast<uint32_t>(MonotonicMs()); }

void SleepToNextTickMultiple_sys(uint32_t periodMs) noexcept {
    // A zero period is treated as 1 ms so the modulo below never divides by zero.
    const uint32_t period = periodMs == 0 ? 1 : periodMs;
    const uint64_t now = MonotonicMs();
    // The grid is the 32-bit tick count's, which 2^32 does not divide evenly.
    const uint64_t target = now + (period - static_cast<uint32_t>(now) % period);
    // For example, with period 100 and a tick count of 1234 the remainder is 34, so the target is
    // 66 ms ahead. Exactly on a multiple, the remainder is 0 and a whole period is slept.
    timespec at{};
    at.tv_sec = static_cast<time_t>(target / 1000);
    at.tv_nsec = static_cast<long>((target % 1000) * 1000000u);
    // The deadline is absolute, so restarting after a signal does not lengthen the sleep.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

TSystemTime LocalTime_sys() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    ::localtime_r(&ts.tv_sec, &parts);
    TSystemTime t;
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    t.wYear = static_cast<uint16_t>(parts.tm_year + 1900);
    t.wMonth = static_cast<uint16_t>(parts.tm_mon + 1);
    t.wDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    t.wDay = static_cast<uint16_t>(parts.tm_mday);
    t.wHour = static_cast<uint16_t>(parts.tm_hour);
    t.wMinute = static_cast<uint16_t>(parts.tm_min);
    t.wSecond = static_cast<uint16_t>(parts.tm_sec);
    t.wMilliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    return t;
}

} // namespace platform
