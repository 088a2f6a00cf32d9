// The fixture database holds what later tests rely on: objects of every kind
// the structure comparison counts, the log table it leaves out, the
// department data, ~20,000 rows in WIN1251, at a Cyrillic path with a blank.
#include "framework/db/TmpQuery.h"
#include "tests/framework/db/FbFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class FixtureDatabaseTest : public FbFixture {};

// One query of the comparison: a label for the trace, the SQL, an optional single value for :p1,
// and the member of FixtureCounts that holds the expected count.
struct CountQuery {
    const char* kind;
    const char* sql;
    const char* param; // nullptr: none
    // A pointer to member lets one table reach each field of kFixtureCounts.
    int FixtureCounts::*expected;
};

// The structure comparison's own queries.
const CountQuery kCountQueries[] = {
    {"Domains",
     "select count(*) as cnt from RDB$FIELDS t where (t.RDB$SYSTEM_FLAG=0) and (t.RDB$FIELD_NAME not containing "
     "'RDB$') ",
     nullptr, &FixtureCounts::domains},
    {"Tables", "select count(*) as cnt from RDB$RELATIONS t where t.RDB$SYSTEM_FLAG=0 and t.RDB$RELATION_NAME<>:p1",
     "DBA_LOG", &FixtureCounts::tables},
    {"Views", "select count(*) as cnt from RDB$VIEW_RELATIONS t ", nullptr, &FixtureCounts::views},
    {"Procedures", "select count(*) as cnt from RDB$PROCEDURES p where p.RDB$SYSTEM_FLAG=0 ", nullptr,
     &FixtureCounts::procedures},
    {"Triggers", "select count(*) as cnt from RDB$TRIGGERS t where t.RDB$SYSTEM_FLAG=0 and t.RDB$RELATION_NAME<>:p1",
     "DBA_LOG", &FixtureCounts::triggers},
    {"Generators",
     "select count(*) as cnt from RDB$GENERATORS t where t.RDB$SYSTEM_FLAG=0 and t.RDB$GENERATOR_NAME<>:p1",
     "GEN_DBA_LOG_ID", &FixtureCounts::generators},
    {"Exceptins", "select count(*) as cnt from RDB$EXCEPTIONS t where t.RDB$SYSTEM_FLAG=0 ", nullptr,
     &FixtureCounts::exceptions},
    {"UDFs", "select count(*) as cnt from RDB$FUNCTIONS t where t.RDB$SYSTEM_FLAG=0 ", nullptr, &FixtureCounts::udfs},
    {"Roles", "select count(*) as cnt from RDB$ROLES t where t.RDB$SYSTEM_FLAG=0 ", nullptr, &FixtureCounts::roles},
    {"Indices", "select count(*) as cnt from RDB$INDICES t where t.RDB$SYSTEM_FLAG=0 and t.RDB$RELATION_NAME<>:p1",
     "DBA_LOG", &FixtureCounts::indices},
};

// Each count must equal the fixture's figure and be positive, so every kind is present at least
// once. Passing DBA_LOG and GEN_DBA_LOG_ID as :p1 keeps the log table's objects out of the totals.
TEST_F(FixtureDatabaseTest, CountsEveryObjectKindOfTheStructureComparison) {
    TConDB con;
    Connect(con);
    ASSERT_TRUE(con.IsConnected());
    for (const CountQuery& q : kCountQueries) {
        SCOPED_TRACE(q.kind);
        std::vector<text::Variant> params;
        // A query without a parameter gets an empty value list.
        if (q.param != nullptr) params.emplace_back(q.param);
        auto ds = GiveMeResultSet_(q.sql, params, con.RdTr());
        const int64_t count = FieldAsInt64(ds->FieldByName("cnt"));
        EXPECT_EQ(count, kFixtureCounts.*q.expected);
        EXPECT_GT(count, 0);
    }
}

// The objects that the counts leave out must still exist: triggers and indices on DBA_LOG, exactly
// one log generator, and ten log rows.
TEST_F(FixtureDatabaseTest, HoldsTheLogTableTheComparisonLeavesOut) {
    TConDB con;
    Connect(con);
    ASSERT_TRUE(con.IsConnected());
    TpFIBTransaction* tr = con.RdTr();
    EXPECT_GT(FastSQLValInt64("select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = 'DBA_LOG'", {}, tr), 0);
    EXPECT_GT(FastSQLValInt64("select count(*) from RDB$INDICES where RDB$RELATION_NAME = 'DBA_LOG'", {}, tr), 0);
    EXPECT_EQ(
        FastSQLValInt64("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_DBA_LOG_ID'", {}, tr), 1);
    EXPECT_EQ(FastSQLValInt64("select count(*) from DBA_LOG", {}, tr), 10);
}

// The department settings, its Cyrillic name and the database character set, read through the same
// helpers the program uses.
TEST_F(FixtureDatabaseTest, HoldsTheDepartmentDataAndRows) {
    TConDB con;
    Connect(con);
    ASSERT_TRUE(con.IsConnected());
    TpFIBTransaction* tr = con.RdTr();
    EXPECT_EQ(FastSQLValInt64("select DEP_ID from SP_CUR_DEP", {}, tr), kFixtureDepId);
    // The flag is stored as a number; any nonzero value counts as true.
    EXPECT_EQ(FastSQLValInt64("select  is_centr from is_centr", {}, tr) != 0, kFixtureIsCentr);
    EXPECT_EQ(FastSQLValInt64("select gen_id(GEN_CUR_DEP_ID,0) from RDB$DATABASE", {}, tr), kFixturePrefId);
    EXPECT_EQ(FastSQLValStr("select VALUE_STR from option_values where TABLE_NAME='INFO' and OPTION_NAME=:p1",
                            {"GL_DB_GUID"}, tr),
              kFixtureDbGuid);
    EXPECT_EQ(FastSQLValStr("select NAME from SP_DEP where DEP_ID = :P1", {kFixtureDepId}, tr), "Склад №7 «Северный»");
    EXPECT_EQ(FastSQLValStr("select rdb$character_set_name from RDB$DATABASE", {}, tr), "WIN1251");

    // All eight tables are summed in one statement, so the total row count is checked with a
    // single round trip.
    const int64_t rows = FastSQLValInt64(
        "select (select count(*) from SP_DEP) + (select count(*) from SP_CUR_DEP) + (select count(*) from IS_CENTR)"
        " + (select count(*) from OPTION_VALUES) + (select count(*) from GOODS) + (select count(*) from DOCS)"
        " + (select count(*) from DOC_LINES) + (select count(*) from DBA_LOG) from RDB$DATABASE",
        {}, tr);
    EXPECT_EQ(rows, kFixtureRowCount);
    // The copy must sit under a folder with Cyrillic letters and in a file name with a blank.
    EXPECT_NE(db_.find("Базы данных/Склад 1.fdb"), std::string::npos);
}

} // namespace
