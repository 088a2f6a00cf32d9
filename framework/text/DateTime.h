#pragma once
// Date-time values as the program's formats and files know them: a count of
// days since 30.12.1899 with the time as the day fraction, in local time.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace text {

struct DateTime {
    double days = 0;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

struct DateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
};

DateTime EncodeDateTime(const DateTimeParts& p);
DateTimeParts DecodeDateTime(DateTime dt);

DateTime Now();
// Local-time conversions of POSIX time.
DateTime FromTimeT(std::time_t t, int msec = 0);
std::time_t ToTimeT(DateTime dt);

// Formats with the tokens yyyy yy mm m dd d hh h nn n ss s zzz; any other
// character stands for itself (so "dd.mm.yyyy hh:nn:ss:zzz" gives the log stamp).
std::string FormatDateTime(std::string_view format, DateTime dt);

// The program's short date, as the version text and the summary print it.
std::string ShortDate(DateTime dt);

} // namespace text
