// Firebird's day and time counts against the program's date-time.
#include "framework/db/FbSqlda.h"

#include <gtest/gtest.h>

namespace {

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
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
        EXPECT_EQ(back.msec, c.parts.msec);
    }
}

} // namespace
