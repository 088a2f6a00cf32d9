// The texts of the structure comparison: one row per kind of object.
#include "converter/run/TDBVerify.h"

#include <gtest/gtest.h>

// Every kind is checked with the same counts, 5 and 4. In the expected texts, Triggers,
// Generators, Exceptins, UDFs, Roles and Indices end with a line break, while Domains, Tables,
// Views and Procedures do not.
TEST(TDBVerifyTexts, EachKindHasItsDifferenceText) {
    struct {
        TDBVerify::Kind kind;
        const char* text;
    } cases[] = {
        {TDBVerify::Domains, "\r\nОшибка: Не совпадает количество доменов: БД \"Исходная\": 5, БД \"Новая\": 4 доменов"},
        {TDBVerify::Tables, "\r\nОшибка: Не совпадает количество таблиц: БД \"Исходная\": 5, БД \"Новая\": 4 таблиц"},
        {TDBVerify::Views,
         "\r\nОшибка: Не совпадает количество представлений: БД \"Исходная\": 5, БД \"Новая\": 4 представлений"},
        {TDBVerify::Procedures,
         "\r\nОшибка: Не совпадает количество процедур: БД \"Исходная\": 5, БД \"Новая\": 4 процедур"},
        {TDBVerify::Triggers,
         "\r\nОшибка: Не совпадает количество триггеров: БД \"Исходная\": 5, БД \"Новая\": 4 триггеров\r\n"},
        {TDBVerify::Generators,
         "\r\nОшибка: Не совпадает количество генераторов: БД \"Исходная\": 5, БД \"Новая\": 4 генераторов\r\n"},
        {TDBVerify::Exceptins,
         "\r\nОшибка: Не совпадает количество исключений: БД \"Исходная\": 5, БД \"Новая\": 4 исключений\r\n"},
        {TDBVerify::UDFs, "\r\nОшибка: Не совпадает количество UDF: БД \"Исходная\": 5, БД \"Новая\": 4 UDF\r\n"},
        {TDBVerify::Roles, "\r\nОшибка: Не совпадает количество ролей: БД \"Исходная\": 5, БД \"Новая\": 4 ролей\r\n"},
        {TDBVerify::Indices,
         "\r\nОшибка: Не совпадает количество индексов: БД \"Исходная\": 5, БД \"Новая\": 4 индексов\r\n"},
    };
    // The row's kind field, found by indexing Rows() with the enum, is added to the failure
    // message so that a mismatch names its case.
    for (const auto& c : cases)
        EXPECT_EQ(TDBVerify::DifferenceText(c.kind, 5, 4), c.text) << TDBVerify::Rows()[c.kind].kind;
}

// Rows() holds one row per kind and is indexed by the enum. Its param field is the name that the
// count leaves out, and query is the SQL text.
TEST(TDBVerifyTexts, QueriesLeaveOutTheApplicationsLog) {
    const auto& rows = TDBVerify::Rows();
    // Tables, triggers and indices leave out one name, and generators leave out a different one.
    EXPECT_STREQ(rows[TDBVerify::Tables].param, "DBA_LOG");
    EXPECT_STREQ(rows[TDBVerify::Triggers].param, "DBA_LOG");
    EXPECT_STREQ(rows[TDBVerify::Indices].param, "DBA_LOG");
    EXPECT_STREQ(rows[TDBVerify::Generators].param, "GEN_DBA_LOG_ID");
    // Domains are counted only from non-system fields, and names containing the system prefix are
    // also dropped. The trailing space is part of the expected text.
    EXPECT_STREQ(rows[TDBVerify::Domains].query, "select count(*) as cnt from RDB$FIELDS t where (t.RDB$SYSTEM_FLAG=0) "
                                                 "and (t.RDB$FIELD_NAME not containing 'RDB$') ");
    EXPECT_STREQ(rows[TDBVerify::Views].query, "select count(*) as cnt from RDB$VIEW_RELATIONS t ");
}

namespace {
// A comparison object that has not run: the report texts only read its counters.
struct Counted : TDBVerify {
    // The null pointers and the shared empty object are enough because these tests only read the
    // counters and never run a comparison.
    Counted() : TDBVerify(nullptr, nullptr, nullptr, &Unused(), &Unused()) {}
    static TDBSysInfo& Unused() {
        // As a function-local static it is built once and lasts for the whole program, so both
        // references stay valid after construction.
        static TDBSysInfo role("", "", "", "", "", "", "", "", nullptr, nullptr);
        return role;
    }
};
} // namespace

TEST(TDBVerifyTexts, ResultTexts) {
    Counted v;
    // While IsDone is false, the result reports that no check was run.
    EXPECT_EQ(v.VerifyResultToStr(), "ПРОВЕРКА НЕ ВЫПОЛНЯЛАСЬ");
    // While both table counts are zero the comparison report is empty.
    EXPECT_EQ(v.CompareDBStr(), ""); // no tables on either side
    v.IsDone = true;
    // Equal nonzero table counts, with every other kind at zero on both sides, count as a match.
    v.iDbMainCount[TDBVerify::Tables] = v.iDBFixCount[TDBVerify::Tables] = 10;
    EXPECT_EQ(v.VerifyResultToStr(),
              "ПРОВЕРКА УСПЕШНО ЗАВЕРШЕНА\r\nРазличия в БД \"Исходная\" и БД \"Новая\" не выявлено");
    v.iDbMainCount[TDBVerify::Domains] = 5;
    v.iDBFixCount[TDBVerify::Domains] = 4;
    v.iDbMainCount[TDBVerify::Roles] = 2;
    v.iDBFixCount[TDBVerify::Roles] = 1;
    // Only the kinds whose counts differ are listed, in enum order, each as main count, dash, then
    // the other count.
    EXPECT_EQ(v.VerifyResultToStr(),
              "Ошибка: Не совпадает в БД \"Исходная\" и БД \"Новая\"  количество: доменов: 5 - 4, ролей: 2 - 1");
    // Once tables exist, every kind except Tables gets a line in enum order: an error for a
    // mismatch, or the shared count for a match. A final error line follows.
    EXPECT_EQ(v.CompareDBStr(), "Ошибка: Не совпадает количество доменов: БД \"Исходная\": 5, БД \"Новая\": 4 "
                                "доменов\r\n"
                                "Количество представлений совпадает: 0\r\n"
                                "Количество процедур совпадает: 0\r\n"
                                "Количество триггеров совпадает: 0\r\n"
                                "Количество генераторов совпадает: 0\r\n"
                                "Количество исключений совпадает: 0\r\n"
                                "Количество UDF совпадает: 0\r\n"
                                "Ошибка: Не совпадает количество ролей: БД \"Исходная\": 2, БД \"Новая\": 1 ролей\r\n"
                                "Количество индексов совпадает: 0\r\n"
                                "Ошибка: структура баз данных не совпадает");
    // A failed count without a difference in the counters still reports the gathered text.
    v.iDBFixCount = v.iDbMainCount;
    // Copying the counts makes every pair equal, so lError alone decides the outcome, and cError
    // is returned exactly as it was set.
    v.lError = true;
    v.cError = "\r\nтекст";
    EXPECT_EQ(v.VerifyResultToStr(), "\r\nтекст");
}
