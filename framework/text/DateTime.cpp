/*
 * Converts between calendar parts and DateTime, a double whose integer part counts days from
 * 1899-12-30 and whose fraction is the time of day. EncodeDateTime and DecodeDateTime use
 * civil-day arithmetic counted from 1970-01-01 and then shift by kUnixEpochDay. FromTimeT, ToTimeT
 * and Now reach POSIX time through the C library's local-time functions. FormatDateTime decodes
 * the value once, then expands each run of equal letters in the format.
 */
#include "framework/text/DateTime.h"

#include <chrono>
#include <cmath>

namespace text {

namespace {

// Days from 0001-01-01 (proleptic Gregorian) by Howard Hinnant's civil algorithm,
// shifted so that 1899-12-30 is day 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so the leap day falls at the end
    // of the shifted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468; // days since 1970-01-01
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kUnixEpochDay = 25569; // 1970-01-01 as a day count from 1899-12-30
constexpr int64_t kMsPerDay = 86400000;

void AppendNumber(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<size_t>(width) - digits.size(), '0');
    out += digits;
}

size_t RunLength(std::string_view f, size_t i) {
    size_t n = 1;
    while (i + n < f.size() && (f[i + n] | 0x20) == (f[i] | 0x20))
        ++n;
    return n;
}

} // namespace

DateTime EncodeDateTime(const DateTimeParts& p) {
    // DaysFromCivil counts from 1970-01-01. Adding 25569 moves day 0 to 1899-12-30, so 1970-01-01
    // becomes 0 + 25569 = 25569.
    const int64_t day = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) + kUnixEpochDay;
    // The fields are not range-checked here. 12:00:00.000 gives 43200000 ms, which is the fraction
    // 0.5.
    const int64_t ms = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.msec;
    return {static_cast<double>(day) + static_cast<double>(ms) / kMsPerDay};
}

DateTimeParts DecodeDateTime(DateTime dt) {
    // Round to the millisecond first, so 23:59:59.9996 does not print as :1000.
    const auto totalMs = static_cast<int64_t>(std::llround(dt.days * kMsPerDay));
    int64_t day = totalMs / kMsPerDay;
    int64_t ms = totalMs % kMsPerDay;
    // A negative remainder borrows one day so ms stays within 0..86399999. For example, -0.25 days
    // gives day -1 at 18:00.
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    DateTimeParts p;
    CivilFromDays(day - kUnixEpochDay, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

DateTime FromTimeT(std::time_t t, int msec) {
    std::tm tm{};
    // The result is local wall-clock time: the offset and daylight saving come from the process's
    // time zone.
    localtime_r(&t, &tm);
    return EncodeDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, msec});
}

std::time_t ToTimeT(DateTime dt) {
    const DateTimeParts p = DecodeDateTime(dt);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // -1 lets mktime decide whether daylight saving applied at that local time.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

DateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Splitting into whole seconds and a remainder keeps the milliseconds that time_t cannot hold.
    return FromTimeT(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
}

std::string FormatDateTime(std::string_view f, DateTime dt) {
    const DateTimeParts p = DecodeDateTime(dt);
    std::string out;
    for (size_t i = 0; i < f.size();) {
        // Token letters match in either case; any other character is copied from f unchanged by
        // the default branch.
        const char c = static_cast<char>(f[i] | 0x20);
        const size_t n = RunLength(f, i);
        switch (c) {
        case 'y':
            // Four or more 'y' print the full year once; one to three print its last two digits,
            // so 2024 with "yy" gives 24.
            if (n >= 4)
                AppendNumber(out, p.year, 4);
            else
                AppendNumber(out, p.year % 100, 2);
            break;
        case 'm':
            AppendNumber(out, p.month, n >= 2 ? 2 : 1);
            break;
        case 'd':
            AppendNumber(out, p.day, n >= 2 ? 2 : 1);
            break;
        case 'h':
            AppendNumber(out, p.hour, n >= 2 ? 2 : 1);
            break;
        case 'n':
            AppendNumber(out, p.minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            AppendNumber(out, p.second, n >= 2 ? 2 : 1);
            break;
        case 'z':
            // Widths are minimums only: 7 ms prints as 7 with "z" and as 007 with "zzz".
            AppendNumber(out, p.msec, n >= 3 ? 3 : 1);
            break;
        default:
            out.append(f.substr(i, n));
            break;
        }
        i += n;
    }
    return out;
}

std::string ShortDate(DateTime dt) { return FormatDateTime("dd.mm.yyyy", dt); }

} // namespace text
