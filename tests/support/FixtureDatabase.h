#pragma once
// The fixture database (fixture_db/fixture.sql): WIN1251, about 20,000 rows,
// user objects of every kind the structure comparison counts, the
// application's log table DBA_LOG with its trigger, index and generator
// GEN_DBA_LOG_ID, and the department data (SP_CUR_DEP, IS_CENTR,
// OPTION_VALUES, GEN_CUR_DEP_ID).
//
// It is built once per build tree through a private Firebird 3 server (the
// first test process that needs it builds it under a lock, later ones reuse
// it) and copied for each test. A copy is a plain file: no server holds it.
#include <cstdint>
#include <string>

namespace testsupport {

// Where a test usually puts its copy, below its own folder: a path with
// Cyrillic letters and a blank.
inline constexpr const char* kFixtureRelativePath = "Базы данных/Склад 1.fdb";

// The user objects as the structure comparison counts them (DBA_LOG, its
// triggers and indices and GEN_DBA_LOG_ID left out). Tables include the two
// views (RDB$RELATIONS holds both); views count their base tables.
struct FixtureCounts {
    int domains, tables, views, procedures, triggers, generators, exceptions, udfs, roles, indices;
};
inline constexpr FixtureCounts kFixtureCounts{5, 10, 3, 2, 3, 4, 2, 2, 2, 12};

// The department data.
inline constexpr int64_t kFixtureDepId = 7;
inline constexpr bool kFixtureIsCentr = true;
inline constexpr int64_t kFixturePrefId = 7000000;
inline constexpr const char* kFixtureDbGuid = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
inline constexpr int kFixtureRowCount = 19997;

// Copies the fixture database to parentDir + "/" + kFixtureRelativePath
// (creating the folders) and returns that path.
std::string MakeFixtureDatabase(const std::string& parentDir);
// Copies it to exactly this path; the file must not exist.
void CopyFixtureDatabase(const std::string& target);

} // namespace testsupport
