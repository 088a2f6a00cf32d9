// What the tool's parameters may hold: "FirebirdNum" begins with the digit of
// a major version, "timeout" is a whole number of seconds in range. Anything
// else is refused with the reason, never read as something else.
#include "converter/role/TParamValues.h"

#include <gtest/gtest.h>

namespace {

struct ValueCase {
    std::string param;
    std::string value;
    bool readable;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.param << "=\"" << c.value << "\""; }

const std::string kNotAVersion = "версия Firebird должна начинаться с цифры (например, 3 или 4)";
const std::string kNotADelay = "задержка задается целым числом секунд от 0 до 2147483";

class ParamValues : public testing::TestWithParam<ValueCase> {};

} // namespace

TEST_P(ParamValues, AreReadOrRefusedWithTheReason) {
    const ValueCase& c = GetParam();
    if (c.param == "timeout") {
        EXPECT_EQ(paramvalues::TimeoutRefusal(c.value), c.readable ? "" : kNotADelay);
        EXPECT_EQ(paramvalues::Delay(c.value).has_value(), c.readable);
    } else {
        EXPECT_EQ(paramvalues::FirebirdNumRefusal(c.value), c.readable ? "" : kNotAVersion);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ParamValues,
    testing::Values(
        // The source's version, and versions as the window and the INI file write them.
        ValueCase{"FirebirdNum", "", true}, ValueCase{"FirebirdNum", "3", true}, ValueCase{"FirebirdNum", "4.0", true},
        ValueCase{"FirebirdNum", "25", true}, ValueCase{"FirebirdNum", "v4", false},
        ValueCase{"FirebirdNum", "IV", false}, ValueCase{"FirebirdNum", "-4", false},
        ValueCase{"FirebirdNum", "+4", false}, ValueCase{"FirebirdNum", "Firebird 4", false},
        // No delay, and the longest one; nothing but digits.
        ValueCase{"timeout", "", true}, ValueCase{"timeout", "0", true}, ValueCase{"timeout", "5", true},
        ValueCase{"timeout", "2147483", true}, ValueCase{"timeout", "abc", false}, ValueCase{"timeout", "-1", false},
        ValueCase{"timeout", "2147484", false}, ValueCase{"timeout", "5s", false}, ValueCase{"timeout", " 5", false},
        ValueCase{"timeout", "5 ", false}, ValueCase{"timeout", "+5", false}, ValueCase{"timeout", "1e3", false},
        ValueCase{"timeout", "99999999999999999999", false}));

TEST(ParamValuesDelay, IsTheNumberOfSeconds) {
    EXPECT_EQ(paramvalues::Delay(""), std::chrono::seconds(0));
    EXPECT_EQ(paramvalues::Delay("5"), std::chrono::seconds(5));
    EXPECT_EQ(paramvalues::Delay("2147483"), std::chrono::seconds(2147483));
}
