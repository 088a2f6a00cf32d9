// What a connection does without a server: its database name, a client
// library that cannot be loaded, and closing what was never opened.
#include "framework/db/rConDB.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Host and port go before a colon and then the file. An empty host still leaves "/port:", and with
// neither host nor port only the file remains.
TEST(TConDBName, HostAndPortGoInFrontOfTheFile) {
    EXPECT_EQ(TConDB::DatabaseName("127.0.0.1", "3050", "D:\\db\\base.fdb"), "127.0.0.1/3050:D:\\db\\base.fdb");
    EXPECT_EQ(TConDB::DatabaseName("", "3050", "D:\\db\\base.fdb"), "/3050:D:\\db\\base.fdb");
    EXPECT_EQ(TConDB::DatabaseName("", "", "D:\\db\\base.fdb"), "D:\\db\\base.fdb");
}

class TConDBOffline : public LogFixture {
protected:
    // Reads the messages of the day's log file that LogFixture sets up.
    std::vector<std::string> Messages() const { return testsupport::ReadLogMessages(DayFile()); }
};

TEST_F(TConDBOffline, MissingClientLibraryIsLoggedWithTheHint) {
    const std::string library = root_ / "Tovan/Firebird/firebird_3_client/libfbclient.so";
    TConDB con;
    con.Connect("127.0.0.1", "3050", "WIN1251", "SYSDBA", "secret-password", "/data/base.fdb", library);

    // Error is 1 after a failed connection.
    EXPECT_FALSE(con.IsConnected());
    EXPECT_EQ(con.Error(), 1);
    EXPECT_NE(con.DB(), nullptr); // kept until the next Connect or Disconnect
    const auto lines = Messages();
    // Three lines are expected: Start, the Error with the loader's message after the path, and the
    // hint naming the library. The password appears in none of them.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Info: TConDB.Connect: Start: 127.0.0.1/3050:/data/base.fdb");
    EXPECT_EQ(lines[1], "Error: TConDB.Connect: Ошибка подключения к БД: Не удалось загрузить библиотеку " + library +
                            ": cannot open shared object file: No such file or directory");
    EXPECT_EQ(lines[2],
              "Проверьте наличие файлов в папке c:\\Windows\\SysWOW64\\: msvcr100.dll, msvcp100.dll и файла " +
                  library);
    for (const auto& line : lines)
        EXPECT_EQ(line.find("secret-password"), std::string::npos);

    // Disconnect after a failed Connect still logs its line and drops the database object.
    con.Disconnect();
    EXPECT_EQ(con.DB(), nullptr);
    EXPECT_EQ(Messages().back(), "Disconnect: 127.0.0.1/3050:/data/base.fdb");
}

TEST_F(TConDBOffline, DisconnectWithoutConnectionDoesNothing) {
    TConDB con;
    con.Disconnect();
    EXPECT_FALSE(con.IsConnected());
    EXPECT_EQ(con.Error(), 0);
    // With no connection ever made, Disconnect neither logs nor sets an error.
    EXPECT_TRUE(Messages().empty());
}

} // namespace
