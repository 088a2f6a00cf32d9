// The helpers' parameter naming: one character and a 1-based number.
#include "framework/db/QueryParams.h"

#include <gtest/gtest.h>

namespace {

// A name, the number of values, the expected zero-based index or -1, and, for errors, the
// message's opening words.
struct IndexCase {
    const char* name;
    size_t count;
    int expected;           // -1: an error
    const char* errorStart; // the error's first words
};

class QueryParamIndexTest : public testing::TestWithParam<IndexCase> {};

TEST_P(QueryParamIndexTest, PicksTheValueOrNamesTheFault) {
    const auto& c = GetParam();
    // The SQL carries the name so that the message's tail, " в запросе " plus this text, can be
    // compared exactly.
    const std::string sql = "select * from T where A = :" + std::string(c.name);
    if (c.expected >= 0) {
        EXPECT_EQ(QueryParamIndex(c.name, c.count, sql), static_cast<size_t>(c.expected));
        return;
    }
    try {
        QueryParamIndex(c.name, c.count, sql);
        FAIL() << c.name;
    } catch (const EQueryParamError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(c.errorStart) + c.name + " в запросе " + sql);
    }
}

// One leading character of any alphabet, then a 1-based decimal number: P2 with two values gives
// 1, and leading zeros are accepted ("p01" gives 0). A name with no digits, with trailing letters,
// or that is empty is malformed. A number of zero, one above the count, or one too large to hold
// is not found.
INSTANTIATE_TEST_SUITE_P(Cases, QueryParamIndexTest,
                         testing::Values(IndexCase{"P1", 2, 0, ""}, IndexCase{"P2", 2, 1, ""},
                                         IndexCase{"X1", 1, 0, ""}, IndexCase{"Ы2", 2, 1, ""},
                                         IndexCase{"p01", 1, 0, ""},
                                         IndexCase{"PX", 2, -1, "Некорректное имя параметра "},
                                         IndexCase{"P", 2, -1, "Некорректное имя параметра "},
                                         IndexCase{"P1A", 2, -1, "Некорректное имя параметра "},
                                         IndexCase{"", 2, -1, "Некорректное имя параметра "},
                                         IndexCase{"P3", 2, -1, "Не удается найти параметр "},
                                         IndexCase{"P0", 2, -1, "Не удается найти параметр "},
                                         IndexCase{"P99999999999999999999", 2, -1, "Не удается найти параметр "}));

} // namespace
