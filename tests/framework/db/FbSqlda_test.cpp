// Firebird's day and time counts against the program's date-time, and
// values read from a row buffer.
#include "framework/db/FbCharSet.h"
#include "framework/db/FbSqlda.h"
#include "framework/db/FbValues.h"

#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Day 0 is 17 Nov 1858, so 30 Dec 1899 is day 15018 and earlier dates are negative. Time counts
// tenths of a millisecond: 13:14:15.500 gives 47655 * 10000 + 5000.
TEST(FbSqlda, DatesAndTimesConvertBothWays) {
    struct Case {
        text::DateTimeParts parts;
        ISC_DATE date;
        ISC_TIME time;
    };
    const Case cases[] = {
        {{1858, 11, 17, 0, 0, 0, 0}, 0, 0},
        {{1899, 12, 30, 0, 0, 0, 0}, 15018, 0},
        {{2024, 2, 29, 13, 14, 15, 500}, 60369, (13 * 3600 + 14 * 60 + 15) * 10000 + 5000},
        {{1800, 1, 1, 23, 59, 59, 999}, -21504, 86399 * 10000 + 9990},
    };
    for (const Case& c : cases) {
        const text::DateTime dt = text::EncodeDateTime(c.parts);
        const ISC_TIMESTAMP ts = fb::ToIscTimestamp(dt);
        EXPECT_EQ(ts.timestamp_date, c.date) << c.parts.year;
        EXPECT_EQ(ts.timestamp_time, c.time) << c.parts.year;
        const text::DateTimeParts back = text::DecodeDateTime(fb::FromIscTimestamp(ts));
        // Decoding must restore the parts that encoding started from.
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
        EXPECT_EQ(back.msec, c.parts.msec);
    }
}

// A varying column's buffer holds a two-byte length followed by sqllen bytes of text. Any length
// above 4, or below zero, must be rejected instead of being read.
TEST(FbSqlda, LengthsFromTheServerNeverReachPastTheirBuffers) {
    fb::Sqlda row(1);
    row.get()->sqld = 1;
    XSQLVAR& v = row.var(0);
    // The low bit marks the column as nullable.
    v.sqltype = SQL_VARYING | 1;
    v.sqllen = 4;
    row.AllocateOutput();
    const auto decode = [&](short length) {
        std::memcpy(v.sqldata, &length, sizeof length);
        std::memcpy(v.sqldata + 2, "abcd", 4);
        return fb::DecodeColumn(row, 0, fb::kCsNone, true, [](ISC_QUAD) { return std::string(); });
    };
    EXPECT_EQ(decode(4).toString(), "abcd");
    EXPECT_EQ(decode(0).toString(), "");
    EXPECT_THROW(decode(5), std::runtime_error);
    EXPECT_THROW(decode(30000), std::runtime_error);
    EXPECT_THROW(decode(-1), std::runtime_error);

    // A name length far past the fixed alias array must be clipped to the array's size.
    v.aliasname_length = 1000;
    EXPECT_EQ(row.Describe(0).name.size(), sizeof v.aliasname) << "the name stays within its field";
}

} // namespace
