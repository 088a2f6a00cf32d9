// The query helpers against a private Firebird 3 server: parameter naming,
// binding by kind, decoding by character set, each helper's error policy,
// the main-thread guard and reconnection.
#include "framework/db/QueryParams.h"
#include "framework/db/SlowQueryReport.h"
#include "framework/db/TmpQuery.h"
#include "tests/framework/db/FbFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Each test gets its own connection, con_, to the fixture database.
class QueryTest : public FbFixture {
protected:
    // The base setup runs first so the log and server are ready. ASSERT in SetUp stops the test
    // before its body runs.
    void SetUp() override {
        FbFixture::SetUp();
        Connect(con_);
        ASSERT_TRUE(con_.IsConnected());
    }
    void TearDown() override {
        con_.Disconnect(); // while the test's log is still the log
        // These globals are set by single tests. They are put back to their defaults so that no
        // later test inherits a pause hook, the report switch, a fake clock or default
        // transactions.
        SetReconnectPause(nullptr);
        SlowQueryReport = false;
        TQueryStages::SetClock(nullptr);
        DefaultUpdTr = nullptr;
        DefaultRdTr = nullptr;
        FbFixture::TearDown();
    }

    // The server's attachment id for con_. It changes whenever the helpers reconnect.
    int64_t CurrentConnection() {
        return FastSQLValInt64("select current_connection from RDB$DATABASE", {}, con_.RdTr());
    }
    // Ends this connection's attachment from another one, as an administrator would.
    void KillAttachment(int64_t id) {
        TConDB admin;
        Connect(admin);
        ASSERT_TRUE(admin.IsConnected());
        ExecSQL("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :P1", {id}, admin.UpTr());
        CommitTransaction(admin.UpTr());
    }

    // The reconnection's numbered lines since the mark (a message may span lines).
    std::vector<std::string> AttemptLines(size_t mark) const {
        std::vector<std::string> out;
        for (const std::string& line : LogMessages(mark))
            if (line.rfind("Ошибка восстановления подключения к базе №", 0) == 0) out.push_back(line);
        return out;
    }

    TConDB con_;
};

// A marker takes the value with its number, whatever its position. :X1 and :P1 both read value 1,
// so the 6 goes unused. Ы2 reads 8, and the spare 9 is ignored. Field lookup ignores letter case
// ("a").
TEST_F(QueryTest, ParametersPickTheirValueByNumber) {
    struct Case {
        const char* sql;
        std::vector<text::Variant> values;
        int64_t a, b;
    };
    const Case cases[] = {
        {"select cast(:P2 as integer) as A, cast(:P1 as integer) as B from RDB$DATABASE", {10, 20}, 20, 10},
        {"select cast(:X1 as integer) as A, cast(:P1 as integer) as B from RDB$DATABASE", {5, 6}, 5, 5},
        {"select cast(:Ы2 as integer) as A, cast(:p1 as integer) as B from RDB$DATABASE", {7, 8, 9}, 8, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto ds = GiveMeResultSet_(c.sql, c.values, con_.RdTr());
        ASSERT_EQ(ds->RecordCount(), 1);
        EXPECT_EQ(ds->FieldByName("a").toInt(), c.a);
        EXPECT_EQ(ds->FieldByName("B").toInt(), c.b);
    }
    // A marker inside an alternative literal is text, not a parameter.
    EXPECT_EQ(FastSQLValStr("select q'{it's :P1}' || cast(:P1 as varchar(5)) from RDB$DATABASE", {"x"}, con_.RdTr()),
              "it's :P1x");
}

// Each helper handles a bad name its own way. GiveMeResultSet_ raises the parameter error as is.
// ExecSQL appends "\r\n" and the SQL again. FastSQLVal_ raises nothing, logs one warning and
// returns null. P0 is not found because numbers start at 1.
TEST_F(QueryTest, BadParameterNamesFollowEachHelpersPolicy) {
    const std::string badName = "select NAME from SP_DEP where DEP_ID = :PX";
    const std::string outOfRange = "update SP_DEP set NAME = :P1 where DEP_ID = :P3";

    try {
        GiveMeResultSet_(badName, {1}, con_.RdTr());
        FAIL();
    } catch (const EQueryParamError& e) {
        EXPECT_EQ(std::string(e.what()), "Некорректное имя параметра PX в запросе " + badName);
    }
    try {
        ExecSQL(outOfRange, {"x", 7}, con_.UpTr());
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Не удается найти параметр P3 в запросе " + outOfRange + "\r\n" + outOfRange);
    }
    const size_t mark = LogMark();
    EXPECT_TRUE(FastSQLVal_("select NAME from SP_DEP where DEP_ID = :P0", {7}, con_.RdTr()).isNull());
    EXPECT_THAT(LogMessages(mark), ElementsAre(StartsWith("Warning: FastSQLVal_: Не удается найти параметр P0")));
}

TEST_F(QueryTest, ValuesBindByTheirKindAndComeBackTyped) {
    // The DDL is committed before the loop, because the inserts use the new table.
    ExecSQL("create table KINDS (I bigint, N numeric(15,2), D double precision, S varchar(50), C char(10), "
            "DT date, TS timestamp, B boolean, BL blob sub_type text, BB blob)",
            {}, con_.UpTr());
    CommitTransaction(con_.UpTr());

    using Kind = text::Variant::Kind;
    const text::DateTime day = text::EncodeDateTime({2024, 2, 29});
    const text::DateTime moment = text::EncodeDateTime({2024, 2, 29, 13, 14, 15, 500});
    struct Case {
        const char* column;
        text::Variant in;
        Kind kind;
        text::Variant out;
    };
    // Values are converted to the column's type. Text "42" into bigint comes back as Int 42, and 7
    // into numeric comes back as Double 7.0. A number into varchar becomes text, and "29.02.2024"
    // is parsed into a date. Binary blob bytes, including 0x00 and 0xff, come back unchanged. A
    // default-constructed Variant binds as NULL.
    const Case cases[] = {
        {"I", 9000000000LL, Kind::Int, 9000000000LL},
        {"I", "42", Kind::Int, 42},
        {"N", 12.5, Kind::Double, 12.5},
        {"N", 7, Kind::Double, 7.0},
        {"D", 1.25, Kind::Double, 1.25},
        {"S", "Привет, «мир» №1", Kind::String, "Привет, «мир» №1"},
        {"S", 15, Kind::String, "15"},
        {"C", "ab", Kind::String, "ab"},
        {"DT", day, Kind::DateTime, day},
        {"DT", "29.02.2024", Kind::DateTime, day},
        {"TS", moment, Kind::DateTime, moment},
        {"B", true, Kind::Bool, true},
        {"BL", "Длинный текст", Kind::String, "Длинный текст"},
        {"BB", std::string("\x00\x01\xff", 3), Kind::String, std::string("\x00\x01\xff", 3)},
        {"S", text::Variant::Null(), Kind::Null, text::Variant::Null()},
        {"S", text::Variant(), Kind::Null, text::Variant::Null()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.in.toString());
        // The table is cleared each time so the single-value read sees only this row. The read
        // uses the same uncommitted update transaction so it can see the insert.
        ExecSQL("delete from KINDS", {}, con_.UpTr());
        ExecSQL("insert into KINDS (" + std::string(c.column) + ") values (:P1)", {c.in}, con_.UpTr());
        const text::Variant got = FastSQLVal_("select " + std::string(c.column) + " from KINDS", {}, con_.UpTr());
        EXPECT_EQ(got.kind(), c.kind);
        EXPECT_TRUE(got == c.out) << got.toString();
    }
}

// The same Cyrillic text comes back, and matches as a parameter, on WIN1251, on no character set,
// and on UTF8 connections.
TEST_F(QueryTest, TextIsDecodedByTheColumnsCharacterSet) {
    for (const char* charSet : {"WIN1251", "", "UTF8"}) {
        SCOPED_TRACE(charSet);
        TConDB con;
        Connect(con, charSet);
        ASSERT_TRUE(con.IsConnected());
        EXPECT_EQ(FastSQLValStr("select NAME from SP_DEP where DEP_ID = 7", {}, con.RdTr()), "Склад №7 «Северный»");
        EXPECT_EQ(FastSQLValInt64("select count(*) from SP_DEP where NAME = :P1", {"Склад №7 «Северный»"}, con.RdTr()),
                  1);
        // The server's own texts (here a user exception's message) too.
        try {
            ExecSQL("execute procedure SP_CLOSE_DOC(:P1)", {1}, con.UpTr());
            // ADD_FAILURE instead of FAIL, so the remaining character sets still run.
            ADD_FAILURE() << "document 1 is closed";
        } catch (const EFbError& e) {
            EXPECT_THAT(e.what(), HasSubstr("Документ закрыт"));
        }
        // Literals in the SQL text take the connection's set; a NONE connection passes the program's UTF-8.
        if (*charSet != '\0') {
            EXPECT_EQ(FastSQLValInt64("select count(*) from GOODS where NAME starting with 'Товар №1 «Ёлочка»'", {},
                                      con.RdTr()),
                      1);
        }
    }
}

TEST_F(QueryTest, CharColumnsLoseTheirPadding) {
    auto ds = GiveMeResultSet_("select CODE from GOODS where GOODS_ID = :P1", {1}, con_.RdTr());
    EXPECT_EQ(ds->FieldByName("CODE").toString(), "Т-000001");
    EXPECT_EQ(FastSQLValStr("select CODE from GOODS where GOODS_ID = 1", {}, con_.RdTr()), "Т-000001");
}

// GiveMeResultSet_ logs one line naming a record with a three-digit number, then rethrows the
// server error unchanged. The single-value helpers give null, 0 and "". ExecSQL adds "\r\n" and
// the SQL to the message.
TEST_F(QueryTest, DatabaseErrorsFollowEachHelpersPolicy) {
    const std::string failing = "select 1/0 from RDB$DATABASE";
    const std::regex recorded("\\(!\\) Ошибка в работе запроса\\. Запись в исключениях Meta \"TovanQuery\\d{3}\"");

    // Everything logged before this mark is ignored.
    size_t mark = LogMark();
    try {
        GiveMeResultSet_(failing, {}, con_.RdTr());
        FAIL();
    } catch (const EFbError& e) {
        EXPECT_EQ(std::string(e.what()), e.FbMessage()); // raised unchanged
        EXPECT_TRUE(e.HasCode(isc_arith_except));
    }
    auto lines = LogMessages(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], recorded)) << lines[0];

    EXPECT_TRUE(FastSQLVal_(failing, {}, con_.RdTr()).isNull());
    EXPECT_EQ(FastSQLValInt64(failing, {}, con_.RdTr()), 0);
    EXPECT_EQ(FastSQLValStr(failing, {}, con_.RdTr()), "");

    const std::string update = "update GOODS set PRICE = 1/0 where GOODS_ID = :P1";
    try {
        ExecSQL(update, {1}, con_.UpTr());
        FAIL();
    } catch (const EFbError& e) {
        EXPECT_EQ(std::string(e.what()), e.FbMessage() + "\r\n" + update);
        EXPECT_TRUE(e.HasCode(isc_arith_except));
    }
}

// Once a statement is prepared, a failed re-prepare must drop it completely, including its
// parameter and field counts.
TEST_F(QueryTest, FailedPrepareLeavesNoStatementBehind) {
    TpFIBQuery query;
    query.SetTransaction(con_.RdTr());
    query.SQL = "select cast(:P1 as integer) as A from RDB$DATABASE";
    query.Prepare();
    ASSERT_EQ(query.ParamCount(), 1);

    query.SQL = "select from nowhere";
    std::string prepareError;
    try {
        query.Prepare();
        FAIL();
    } catch (const EFbError& e) {
        prepareError = e.FbMessage();
    }
    EXPECT_FALSE(query.Prepared());
    EXPECT_EQ(query.ParamCount(), 0);
    EXPECT_EQ(query.FieldCount(), 0);
    // Executing prepares again and fails the same way, not on a half-made statement.
    try {
        query.ExecQuery();
        FAIL();
    } catch (const EFbError& e) {
        EXPECT_EQ(e.FbMessage(), prepareError);
    }
}

// The slow-query report with its switch on and a clock that moves on by the
// given milliseconds at every reading, so that each stage takes that long.
TEST_F(QueryTest, SlowQueriesAreReportedWithoutTheirValues) {
    const std::string secret = "пароль-в-запросе";
    const std::string sql = "select count(*) from SP_DEP where NAME <> :P1 or DEP_ID = :P2";
    struct Case {
        const char* what;
        bool on;
        int stepMs;
        bool singleValue;
        const char* head;   // the call's name in the report; nullptr: no report
        const char* stages; // after the total
    };
    // Each reading of the clock advances it by the step. The result set has three stages, so 3 ×
    // 2000 gives 6000 ms. The single value has five, so 5 × 1100 gives 5500 ms. Stages of exactly
    // 1000 ms, or the switch off, give no report.
    const Case cases[] = {
        {"result set over the threshold", true, 2000, false, "GiveMeResultSet_", "6000ms; prep:2000; open:2000; free:2000; "},
        {"single value over the threshold", true, 1100, true, "FastSQLVal_",
         "5500ms; prep:1100; exec:1100; open:1100; read:1100; free:1100; "},
        {"single value of exactly the threshold", true, 1000, true, nullptr, ""},
        {"switch off", false, 5000, true, nullptr, ""},
    };
    int64_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The detailed report file is removed so that each case sees only its own report.
        std::filesystem::remove(DayFile("Hangup"));
        const size_t mark = LogMark();
        SlowQueryReport = c.on;
        auto now = TQueryStages::Clock::now();
        TQueryStages::SetClock([&now, step = c.stepMs] { return now += std::chrono::milliseconds(step); });
        if (c.singleValue)
            count = FastSQLValInt64(sql, {secret, 7}, con_.RdTr());
        else
            count = GiveMeResultSet_(sql, {secret, 7}, con_.RdTr())->Fields(0).toInt();
        TQueryStages::SetClock(nullptr);
        EXPECT_GT(count, 0); // the query itself is not touched

        const auto defaultLog = LogMessages(mark);
        if (c.head == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(DayFile("Hangup")));
            EXPECT_TRUE(defaultLog.empty()) << defaultLog.front();
            continue;
        }
        ASSERT_EQ(defaultLog.size(), 1u);
        // The short line in the day log carries the call's name, a three-digit number and the
        // total. The number links it to the entry in the separate report.
        const std::regex shortLine("\\(!\\) HangupQuery " + std::string(c.head) + "(\\d{3}): (\\d+)ms");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(defaultLog[0], m, shortLine)) << defaultLog[0];
        const std::string number = m[1];
        EXPECT_EQ(std::string(c.stages).rfind(m[2].str() + "ms; ", 0), 0u) << defaultLog[0];

        std::string report;
        for (const std::string& line : ReadLogMessages(DayFile("Hangup")))
            report += line + "\n";
        EXPECT_THAT(report, StartsWith("ЗАВИСАНИЕ ЗАПРОСА "));
        // The report lists only the parameter names, "[P1; P2; ]". Neither the secret text nor the
        // 7 may appear in it.
        EXPECT_THAT(report, HasSubstr("\n" + std::string(c.head) + number + ": " + c.stages + "\n" + sql +
                                      "\n[P1; P2; ]\n"));
        EXPECT_THAT(report, testing::Not(HasSubstr(secret)));
        EXPECT_THAT(report, testing::Not(HasSubstr("; 7;")));
    }
}

// No row is not an error: each helper returns its empty value.
TEST_F(QueryTest, SingleValueOfNoRowsIsNull) {
    const std::string sql = "select NAME from SP_DEP where DEP_ID = -1";
    EXPECT_TRUE(FastSQLVal_(sql, {}, con_.RdTr()).isNull());
    EXPECT_EQ(FastSQLValInt64(sql, {}, con_.RdTr()), 0);
    EXPECT_EQ(FastSQLValStr(sql, {}, con_.RdTr()), "");
}

// Mismatched list sizes make InsertRecord return false, log one error and insert nothing. An empty
// field name skips the value at its position ("пропущено"). The insert is left uncommitted, so a
// rollback removes it.
TEST_F(QueryTest, InsertRecordChecksSizesSkipsEmptyNamesAndDoesNotCommit) {
    TVariantList two;
    two.Add(300);
    two.Add("Лишний");
    const size_t mark = LogMark();
    EXPECT_FALSE(InsertRecord("SP_DEP", {"DEP_ID", "NAME", "IS_ACTIVE"}, two, con_.UpTr()));
    EXPECT_THAT(LogMessages(mark), ElementsAre("ERROR! Не совпадают размеры массивов Fields и Values"));
    EXPECT_EQ(FastSQLValInt64("select count(*) from SP_DEP where DEP_ID = 300", {}, con_.UpTr()), 0);

    TVariantList three;
    three.Add(301);
    three.Add("пропущено");
    three.Add("Новый склад");
    EXPECT_TRUE(InsertRecord("SP_DEP", {"DEP_ID", "", "NAME"}, three, con_.UpTr()));
    EXPECT_EQ(FastSQLValStr("select NAME from SP_DEP where DEP_ID = 301", {}, con_.UpTr()), "Новый склад");
    con_.UpTr()->Rollback();
    EXPECT_EQ(FastSQLValInt64("select count(*) from SP_DEP where DEP_ID = 301", {}, con_.UpTr()), 0);
}

// Calling this on an inactive transaction does nothing. After a commit, the transaction is no
// longer active, and the row becomes visible to the second connection, which could not see it
// before.
TEST_F(QueryTest, CommitTransactionCommitsOnlyAnActiveTransaction) {
    TConDB other;
    Connect(other);
    ASSERT_TRUE(other.IsConnected());
    ASSERT_FALSE(other.UpTr()->Active());
    CommitTransaction(other.UpTr()); // nothing to do
    EXPECT_FALSE(other.UpTr()->Active());

    ExecSQL("insert into SP_DEP (DEP_ID, NAME) values (:P1, :P2)", {302, "Зафиксирован"}, con_.UpTr());
    EXPECT_EQ(FastSQLValInt64("select count(*) from SP_DEP where DEP_ID = 302", {}, other.RdTr()), 0);
    CommitTransaction(con_.UpTr());
    EXPECT_FALSE(con_.UpTr()->Active());
    EXPECT_EQ(FastSQLValInt64("select count(*) from SP_DEP where DEP_ID = 302", {}, other.RdTr()), 1);
}

// With DefaultUpdTr set, the error is written as a record in MST_EXCEPTIONS. The record's body
// opens with the same id as the log line, then has sections for the application, the exception
// code, the query, and each parameter as name, type and value. Exactly one such record is dated
// today.
TEST_F(QueryTest, ErrorRecordGoesToMstExceptionsWhenADefaultUpdateTransactionIsSet) {
    TConDB recorder;
    Connect(recorder);
    ASSERT_TRUE(recorder.IsConnected());
    DefaultUpdTr = recorder.UpTr();
    const std::string sql = "select 1/0 + cast(:P1 as integer) from RDB$DATABASE";
    const size_t mark = LogMark();

    EXPECT_THROW(GiveMeResultSet_(sql, {5}, con_.RdTr()), EFbError);

    const auto lines = LogMessages(mark);
    ASSERT_FALSE(lines.empty());
    std::smatch id;
    ASSERT_TRUE(std::regex_search(lines[0], id, std::regex("TovanQuery\\d{3}")));
    const std::string body = FastSQLValStr("select BODY from MST_EXCEPTIONS", {}, con_.RdTr());
    EXPECT_THAT(body, StartsWith("Error " + id.str() + "\r\n\r\nПриложение:\r\n---------------------\r\n1.1 Проект:"));
    EXPECT_THAT(body, HasSubstr("\r\nИсключение:\r\n---------------------\r\nКод :335544321\r\n"));
    EXPECT_THAT(body, HasSubstr("\r\nЗапрос:\r\n---------------------\r\n" + sql + "\r\n"));
    EXPECT_THAT(body, HasSubstr("\r\nПараметры:\r\n---------------------\r\n:P1 [Integer]:5\r\n"));
    EXPECT_THAT(body, HasSubstr("\r\nИнформация стека вызова:\r\n"));
    EXPECT_EQ(FastSQLValInt64("select count(*) from MST_EXCEPTIONS where DT = current_date", {}, con_.RdTr()), 1);
}

// A worker thread using the default read transaction gets a guard line in the log, but the query
// still returns its value. The same call on the main thread logs nothing.
TEST_F(QueryTest, DefaultTransactionOffTheMainThreadIsLogged) {
    DefaultRdTr = con_.RdTr();
    const std::string guard = "Транзакция должна быть НЕ главного потока ";

    size_t mark = LogMark();
    text::Variant fromWorker;
    std::thread worker([&] { fromWorker = FastSQLVal_("select DEP_ID from SP_CUR_DEP", {}, con_.RdTr()); });
    worker.join();
    EXPECT_EQ(fromWorker.toInt(), kFixtureDepId); // the guard reports and goes on
    auto lines = LogMessages(mark);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], StartsWith(guard));

    mark = LogMark();
    EXPECT_EQ(FastSQLValInt64("select DEP_ID from SP_CUR_DEP", {}, con_.RdTr()), kFixtureDepId);
    EXPECT_TRUE(LogMessages(mark).empty());
}

// Each helper runs once on a freshly killed attachment. FastSQLVal_ swallows the error, while the
// other two raise a shutdown error. All of them leave con_ on a new attachment, and the next round
// kills that one.
TEST_F(QueryTest, KilledAttachmentIsOpenedAgain) {
    struct Helper {
        const char* name;
        std::function<void(TConDB&)> call; // runs on the killed attachment
        bool raises;
    };
    const Helper helpers[] = {
        {"FastSQLVal_", [](TConDB& c) { FastSQLVal_("select DEP_ID from SP_CUR_DEP", {}, c.RdTr()); }, false},
        {"GiveMeResultSet_", [](TConDB& c) { GiveMeResultSet_("select DEP_ID from SP_CUR_DEP", {}, c.RdTr()); }, true},
        {"ExecSQL", [](TConDB& c) { ExecSQL("update SP_DEP set NAME = NAME where DEP_ID = 7", {}, c.UpTr()); }, true},
    };
    for (const Helper& h : helpers) {
        SCOPED_TRACE(h.name);
        const int64_t before = CurrentConnection();
        ASSERT_GT(before, 0);
        KillAttachment(before);

        bool raised = false;
        try {
            h.call(con_);
        } catch (const EFbError& e) {
            raised = true;
            EXPECT_TRUE(IsConnectionShutdown(e)) << e.what();
        }
        EXPECT_EQ(raised, h.raises);
        const int64_t after = CurrentConnection();
        EXPECT_GT(after, 0);
        EXPECT_NE(after, before);
    }
}

// The pause hook records each delay and starts the server at the second pause, so the third
// attempt succeeds. That gives two 100 ms pauses and two failure lines, numbered 1 and 2. Closing
// the database and stopping the server forces the query to reconnect.
TEST_F(QueryTest, ReconnectionLogsEachRefusedAttemptAndGoesOn) {
    std::vector<int> pauses;
    SetReconnectPause([&](int ms) {
        pauses.push_back(ms);
        if (pauses.size() == 2) fb_.Start(); // the third attempt finds the server
    });
    con_.DB()->Close();
    fb_.Stop();
    const size_t mark = LogMark();

    EXPECT_EQ(FastSQLValInt64("select DEP_ID from SP_CUR_DEP", {}, con_.RdTr()), kFixtureDepId);

    EXPECT_EQ(pauses, (std::vector<int>{100, 100}));
    EXPECT_THAT(AttemptLines(mark), ElementsAre(StartsWith("Ошибка восстановления подключения к базе №1: "),
                                                StartsWith("Ошибка восстановления подключения к базе №2: ")));
}

// The server stays down. With tag 0, the attempt numbers run 1 to 10 and repeat, with one pause
// per failed attempt. With kNoReconnectTag, no attempt is made. Either way, the single value comes
// back null.
TEST_F(QueryTest, ReconnectionGivesUpAfterTenAttemptsAndSkipsExemptDatabases) {
    std::vector<int> pauses;
    SetReconnectPause([&](int ms) { pauses.push_back(ms); });
    con_.DB()->Close();
    fb_.Stop();
    for (const int tag : {0, kNoReconnectTag}) {
        SCOPED_TRACE(tag);
        pauses.clear();
        con_.DB()->Tag = tag;
        const size_t mark = LogMark();

        EXPECT_TRUE(FastSQLVal_("select DEP_ID from SP_CUR_DEP", {}, con_.RdTr()).isNull());

        // Each reconnection gives up after attempt 10 (the helper and the query it
        // creates each make sure of the connection, so two rounds run here).
        const auto lines = AttemptLines(mark);
        EXPECT_EQ(pauses.size(), lines.size());
        if (tag == kNoReconnectTag) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_FALSE(lines.empty());
        // Whole rounds of ten only, and each line is numbered by its place within its round.
        EXPECT_EQ(lines.size() % 10, 0u);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_THAT(lines[i],
                        StartsWith("Ошибка восстановления подключения к базе №" + std::to_string(i % 10 + 1) + ": "));
    }
}

} // namespace
