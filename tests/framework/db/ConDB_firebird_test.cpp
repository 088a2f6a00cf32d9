// A connection against a private Firebird 3 server: through copies of the
// client library, its failures and their log lines, its two transactions.
#include "framework/db/TmpQuery.h"
#include "framework/db/rConDB.h"
#include "tests/framework/db/FbFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testsupport;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

// Fixture over a running server. CopiedClient copies the client kit into a folder under root_ so
// that each connection can load its own library file.
class ConDBTest : public FbFixture {
protected:
    // The product's layout of a client package: <drive>/Tovan/Firebird/firebird_3_client.
    std::string CopiedClient(const std::string& folder) {
        return CopyKit("firebird_3_client", root_ / folder) + "/libfbclient.so";
    }
};

TEST_F(ConDBTest, ConnectsThroughACopiedClientToACyrillicPath) {
    const std::string library = CopiedClient("Tovan/Firebird");
    TConDB con;
    // Connect is the fixture's helper; here it gets the WIN1251 charset and the copied library.
    Connect(con, "WIN1251", library);

    ASSERT_TRUE(con.IsConnected());
    EXPECT_EQ(con.Error(), 0);
    // The logged name has the form host/port:file, the same form DatabaseName builds.
    const std::string name = "127.0.0.1/" + std::to_string(fb_.port()) + ":" + db_;
    EXPECT_THAT(LogMessages(),
                ElementsAre("Info: TConDB.Connect: Start: " + name, "Info: TConDB.Connect: Finish: " + name));
    // A Cyrillic row read through the read transaction must equal this literal, so the text
    // survives the WIN1251 connection charset.
    EXPECT_EQ(FastSQLValStr("select NAME from SP_DEP where DEP_ID = 7", {}, con.RdTr()), "Склад №7 «Северный»");

    con.Disconnect();
    EXPECT_FALSE(con.IsConnected());
    // Disconnect logs its own line, with no level prefix, as the last message.
    EXPECT_EQ(LogMessages().back(), "Disconnect: " + name);
}

struct FailureCase {
    const char* what;
    const char* password; // nullptr: the right one
    const char* file;     // nullptr: the fixture database
    bool missingLibrary;
    // Each case changes one input, so the failure comes from the password, the file or the
    // library.
    const char* errorStart; // after "Error: TConDB.Connect: Ошибка подключения к БД: "
};

TEST_F(ConDBTest, FailuresAreLoggedAndSeenAsNotConnected) {
    // No kit is copied into this folder, so loading the library fails.
    const std::string missingLibrary = root_ / "Tovan/Firebird/firebird_9_client/libfbclient.so";
    const std::string missingFile = root_ / "Базы данных/Нет такой.fdb";
    const FailureCase cases[] = {
        {"wrong password", "wrong-secret", nullptr, false,
         "Your user name and password are not defined. Ask your database administrator to set up a Firebird login."},
        {"missing file", nullptr, missingFile.c_str(), false, "I/O error during \"open\" operation for file \""},
        {"missing library", nullptr, nullptr, true, "Не удалось загрузить библиотеку "},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Marks the log so that only this case's lines are read.
        const size_t mark = LogMark();
        TConDB con;
        con.Connect("127.0.0.1", std::to_string(fb_.port()), "WIN1251", "SYSDBA",
                    c.password != nullptr ? c.password : FbPassword(), c.file != nullptr ? c.file : db_,
                    c.missingLibrary ? missingLibrary : fb_.clientLibrary());

        EXPECT_FALSE(con.IsConnected());
        EXPECT_EQ(con.Error(), 1);
        // A failed Connect still leaves its database object in place.
        EXPECT_NE(con.DB(), nullptr);
        const auto lines = LogMessages(mark);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_THAT(lines[0], StartsWith("Info: TConDB.Connect: Start: "));
        EXPECT_THAT(lines[1],
                    StartsWith(std::string("Error: TConDB.Connect: Ошибка подключения к БД: ") + c.errorStart));
        const std::string hint =
            "Проверьте наличие файлов в папке c:\\Windows\\SysWOW64\\: msvcr100.dll, msvcp100.dll и файла " +
            missingLibrary;
        // The hint naming the missing library appears once in that case; in the other cases this
        // exact line is absent.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), hint), c.missingLibrary ? 1 : 0);
        for (const auto& line : lines) {
            // A failed connection never logs Finish, and the wrong password never reaches the log.
            EXPECT_EQ(line.find("Info: TConDB.Connect: Finish"), std::string::npos);
            EXPECT_EQ(line.find("wrong-secret"), std::string::npos);
        }
    }
}

TEST_F(ConDBTest, SecondConnectFirstClosesTheOldConnection) {
    TConDB con;
    Connect(con);
    ASSERT_TRUE(con.IsConnected());
    const int64_t first = FastSQLValInt64("select current_connection from RDB$DATABASE", {}, con.RdTr());
    const size_t mark = LogMark();
    // Connecting an open connection logs Start, then the Disconnect of the old attachment, then
    // Finish. The server then reports a new connection id.
    Connect(con);

    ASSERT_TRUE(con.IsConnected());
    const std::string name = "127.0.0.1/" + std::to_string(fb_.port()) + ":" + db_;
    EXPECT_THAT(LogMessages(mark), ElementsAre("Info: TConDB.Connect: Start: " + name, "Disconnect: " + name,
                                               "Info: TConDB.Connect: Finish: " + name));
    EXPECT_NE(FastSQLValInt64("select current_connection from RDB$DATABASE", {}, con.RdTr()), first);
}

TEST_F(ConDBTest, ReadTransactionFailsAtOnceUpdateTransactionWaits) {
    TConDB con;
    Connect(con);
    ASSERT_TRUE(con.IsConnected());
    const std::string sql = "select MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY from MON$TRANSACTIONS "
                            "where MON$TRANSACTION_ID = CURRENT_TRANSACTION";
    struct Expected {
        TpFIBTransaction* transaction;
        int64_t lockTimeout; // 0: no wait, -1: wait
    };
    // The read transaction has lock timeout 0, so it fails at once on a lock conflict, while the
    // update transaction waits (-1). Both are read committed with record versions, and both are
    // read-write.
    for (const Expected& e : {Expected{con.RdTr(), 0}, Expected{con.UpTr(), -1}}) {
        auto ds = GiveMeResultSet_(sql, {}, e.transaction);
        EXPECT_EQ(ds->Fields(0).toInt(), 2); // read committed, record version
        EXPECT_EQ(ds->Fields(1).toInt(), e.lockTimeout);
        EXPECT_EQ(ds->Fields(2).toInt(), 0); // read-write
    }
}

TEST_F(ConDBTest, DisconnectRollsBackWhatIsNotCommitted) {
    TConDB con;
    Connect(con);
    ASSERT_TRUE(con.IsConnected());
    ExecSQL("insert into SP_DEP (DEP_ID, NAME) values (:P1, :P2)", {100, "Черновик"}, con.UpTr());
    // The insert in the update transaction is not committed, so after Disconnect and a new Connect
    // the row count is 0.
    con.Disconnect();

    Connect(con);
    ASSERT_TRUE(con.IsConnected());
    EXPECT_EQ(FastSQLValInt64("select count(*) from SP_DEP where DEP_ID = 100", {}, con.RdTr()), 0);
}

TEST_F(ConDBTest, TwoClientCopiesWorkSideBySide) {
    TConDB first;
    TConDB second;
    Connect(first, "WIN1251", CopiedClient("a"));
    Connect(second, "WIN1251", CopiedClient("b"));
    ASSERT_TRUE(first.IsConnected());
    ASSERT_TRUE(second.IsConnected());
    // Different Api objects show that each connection uses its own loaded copy. A row committed
    // through the first connection is then visible to the second, which is on a different
    // connection.
    EXPECT_NE(&first.DB()->Api(), &second.DB()->Api());

    ExecSQL("insert into SP_DEP (DEP_ID, NAME) values (:P1, :P2)", {101, "Первый"}, first.UpTr());
    CommitTransaction(first.UpTr());
    EXPECT_EQ(FastSQLValStr("select NAME from SP_DEP where DEP_ID = 101", {}, second.RdTr()), "Первый");
    EXPECT_NE(FastSQLValInt64("select current_connection from RDB$DATABASE", {}, first.RdTr()),
              FastSQLValInt64("select current_connection from RDB$DATABASE", {}, second.RdTr()));
}

} // namespace
