// Named markers become positional ones; literals, quoted names, comments and
// PSQL bodies keep their colons.
#include "framework/db/FbSqlParams.h"

#include <gtest/gtest.h>

namespace {

// Input SQL, the expected text with ? markers, and the names in marker order.
struct ParseCase {
    const char* sql;
    const char* expected;
    std::vector<std::string> names;
};

class ParseNamedParamsTest : public testing::TestWithParam<ParseCase> {};

// Names are listed in the order the markers appear, not by their numbers: ":P2 ... :P1" gives
// {"P2", "P1"}.
TEST_P(ParseNamedParamsTest, ReplacesMarkersAndKeepsTheRest) {
    const auto& c = GetParam();
    const fb::ParsedSql parsed = fb::ParseNamedParams(c.sql);
    EXPECT_EQ(parsed.sql, c.expected);
    EXPECT_EQ(parsed.names, c.names);
}

// A plain ? becomes an entry with an empty name. A q'…' literal may use any delimiter pair. A bare
// identifier Q does not open a literal. In EXECUTE BLOCK only the header's markers are replaced,
// and the body keeps :A and :X. Procedure and trigger definitions stay whole and yield no names,
// in any letter case and even after a leading comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNamedParamsTest,
    testing::Values(
        ParseCase{"select * from T where A = :P2 and B = :P1", "select * from T where A = ? and B = ?", {"P2", "P1"}},
        ParseCase{"update T set A=:X1,B=:P1", "update T set A=?,B=?", {"X1", "P1"}},
        ParseCase{"select :Ы12 from RDB$DATABASE", "select ? from RDB$DATABASE", {"Ы12"}},
        ParseCase{"select ':P1', \"A:P2\" from T -- :P3\n where A = :P4 /* :P5 */",
                  "select ':P1', \"A:P2\" from T -- :P3\n where A = ? /* :P5 */",
                  {"P4"}},
        ParseCase{"select 'it''s :P1' from T where A = ?", "select 'it''s :P1' from T where A = ?", {""}},
        ParseCase{"select q'{it's :P1}', Q'<a>:P2>', q'!:P3!' from T where A = :P4",
                  "select q'{it's :P1}', Q'<a>:P2>', q'!:P3!' from T where A = ?",
                  {"P4"}},
        ParseCase{"select Q from T where Q=:P1 and QQ = 'q'", "select Q from T where Q=? and QQ = 'q'", {"P1"}},
        ParseCase{"execute block (A int = :P1) returns (R int) as declare X int; begin X = :A; R = :X; suspend; end",
                  "execute block (A int = ?) returns (R int) as declare X int; begin X = :A; R = :X; suspend; end",
                  {"P1"}},
        ParseCase{"create or alter procedure SP (A int) returns (B int) as begin B = :A; suspend; end",
                  "create or alter procedure SP (A int) returns (B int) as begin B = :A; suspend; end",
                  {}},
        ParseCase{"/* header */ RECREATE TRIGGER T_BI for T before insert as begin new.ID = :X; end",
                  "/* header */ RECREATE TRIGGER T_BI for T before insert as begin new.ID = :X; end",
                  {}}));

} // namespace
