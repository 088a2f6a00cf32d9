// A role loaded from the fixture database through the product's client of
// the server's version, and a database without the department objects.
#include "converter/servers/TFirebirdClient.h"
#include "framework/text/Convert.h"
#include "tests/converter/role/RoleFirebirdFixture.h"
#include "tests/support/KitDownloadServer.h"

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace testsupport;

TEST_F(RoleFirebirdTest, ARoleLoadsItsDatabaseAndServer) {
    // Given 2.5, served by Firebird 3: loading takes the engine's version.
    const auto role = Role("", "2.5");
    ASSERT_EQ(role->Firebird, nullptr);
    ASSERT_TRUE(role->Refresh());

    EXPECT_TRUE(role->IsConnected());
    EXPECT_EQ(role->StatusToStr(), "Файл базы данных найден и подключен");
    EXPECT_EQ(role->CharSet, "WIN1251");
    EXPECT_EQ(role->FBVer, "3.0.11");
    EXPECT_EQ(role->FBVerNum, "3.0.11");
    EXPECT_EQ(role->FBNum(), 3);
    EXPECT_EQ(role->Dep_id, kFixtureDepId);
    EXPECT_EQ(role->Is_Centr, kFixtureIsCentr);
    EXPECT_EQ(role->Pref_id, kFixturePrefId);
    EXPECT_EQ(role->DB_GUID, kFixtureDbGuid);
    EXPECT_EQ(role->FileSize, static_cast<int64_t>(fs::file_size(db_)));
    EXPECT_GT(role->DriveFreeSpace, 0);
    ASSERT_NE(role->Firebird, nullptr);
    EXPECT_EQ(role->Firebird, list_->FindByFBNum(3));
    EXPECT_EQ(role->Firebird->ServiceName, "FirebirdServerV3vok");
    EXPECT_EQ(role->FirebirdDir(), fb_->kitDir() + "/");
    EXPECT_EQ(role->Count(), 0); // nothing else is attached
    EXPECT_TRUE(role->AllProcessDisconnect);

    // The first connection had no server item: the client of the running
    // server on the port. The password never reaches the log.
    auto log = Log();
    EXPECT_TRUE(HasLine(log, "Подключение к БД Host=127.0.0.1 Port=" + Port() +
                                 " CharSet= UserName=SYSDBA Password=*** DBFile=" + db_ + " LibraryName=" + client_));
    EXPECT_FALSE(AnyLineHas(log, FbPassword()));

    // An open connection is kept without a line; ReConnect writes one.
    const size_t before = Log().size();
    EXPECT_TRUE(role->Connect());
    EXPECT_EQ(Log().size(), before);
    EXPECT_TRUE(role->ReConnect());
    log = Log();
    EXPECT_TRUE(HasLine(log, "Подключение к БД Host=127.0.0.1 Port=" + Port() +
                                 " CharSet=WIN1251 UserName=SYSDBA Password=*** DBFile=" + db_ +
                                 " LibraryName=" + client_));
    EXPECT_FALSE(AnyLineHas(log, FbPassword()));

    // Nothing attached: stopping is done at once, without a pause.
    EXPECT_TRUE(role->ProcessTerminate());
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(Log().back(), "Info: TDBSysInfo.ProcessTerminate: Finish Успешная остановка служб и приложений");

    // Closed: the version given decides again, and the server stays chosen.
    EXPECT_TRUE(role->Disconnect());
    EXPECT_FALSE(role->IsConnected());
    EXPECT_EQ(role->FBNum(), 3);
    EXPECT_TRUE(role->LoadDBSysInf());
    EXPECT_EQ(role->CharSet, "");
    EXPECT_EQ(role->FBVer, "");
    EXPECT_EQ(role->Dep_id, kFixtureDepId);
    EXPECT_EQ(role->Firebird, list_->FindByFBNum(3));
    EXPECT_EQ(Log().back(), "Warning: TDBSysInfo.LoadDBSysInf: база не доступна");
}

// A role refreshed out of reach keeps no engine version or character set of
// the database it loaded before, whichever way it is out of reach.
TEST_F(RoleFirebirdTest, ARefreshOutOfReachKeepsNoVersionOrCharacterSet) {
    struct Case {
        const char* name;
        std::function<void(TDBSysInfo&)> away;
    };
    const Case cases[] = {
        {"a file that is not there", [&](TDBSysInfo& r) { r.DBFile = Root() + "db/нет такой.fdb"; }},
        {"a port nothing serves", [](TDBSysInfo& r) { r.Port = std::to_string(FreeTcpPort()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto role = Role();
        ASSERT_TRUE(role->Refresh());
        ASSERT_EQ(role->FBVer + "|" + role->CharSet, "3.0.11|WIN1251");
        c.away(*role);
        role->Refresh();
        EXPECT_FALSE(role->IsConnected());
        EXPECT_EQ(role->FBVer + "|" + role->CharSet, "|");
    }
}

TEST_F(RoleFirebirdTest, ADatabaseWithoutDepartmentDataLoadsZeros) {
    const std::string file = Root() + "db/пустая база.fdb";
    fs::create_directories(Root() + "db");
    fb_->Isql("create database '" + fb_->Address(file) + "' default character set UTF8;\n");
    const auto role = Role(file, "", "Новая");
    ASSERT_TRUE(role->Refresh());
    EXPECT_EQ(role->CharSet, "UTF8");
    EXPECT_EQ(role->FBNum(), 3);
    EXPECT_EQ(role->Dep_id, 0);
    EXPECT_FALSE(role->Is_Centr);
    EXPECT_EQ(role->Pref_id, 0);
    EXPECT_EQ(role->DB_GUID, "");
}

// The product client of the server's version is fetched the first time a
// role connects without it.
TEST_F(RoleFirebirdTest, AMissingClientIsFetchedWhenTheRoleConnects) {
    fs::remove_all(Root() + "Tovan/Firebird");
    fs::create_directories(root_ / "kits");
    KitDownloadServer kits(root_ / "kits");
    const auto role = Role();
    ASSERT_TRUE(role->Refresh());
    EXPECT_TRUE(fs::exists(client_));
    EXPECT_EQ(kits.Hits("firebird_3_client.zip"), 1);
    EXPECT_TRUE(HasLine(Log(), "Подключение к БД Host=127.0.0.1 Port=" + Port() +
                                   " CharSet= UserName=SYSDBA Password=*** DBFile=" + db_ + " LibraryName=" + client_));
}

// The engine version behind a read transaction, and the folder of the
// installed server of that version; both report a transaction that cannot
// read it.
TEST_F(RoleFirebirdTest, TheEngineVersionAndItsServerFolderFromAConnection) {
    const auto role = Role();
    ASSERT_TRUE(role->Connect());
    TpFIBTransaction* tr = role->ConDB->RdTr();
    EXPECT_EQ(TFirebirdClient::GetFirebirdVer(tr), "3.0.11");
    EXPECT_EQ(TFirebird::CurrentFirebirdDir(tr), fb_->kitDir() + "/");
    // The fresh list reads the services again and logs them.
    EXPECT_TRUE(HasLine(Log(), "Info: TFirebird.ItemsAdd: Найдена служба: FirebirdServerV3vok"));

    TpFIBTransaction unattached(nullptr); // no database behind it
    EXPECT_EQ(TFirebirdClient::GetFirebirdVer(&unattached), "");
    EXPECT_TRUE(AnyLineHas(Log(), "Error: TFirebirdClient.GetFirebirdVer: Ошибка считывания версии Firebird из "
                                  "системных параметров БД: "));
    EXPECT_THROW(TFirebird::CurrentFirebirdDir(&unattached), text::EConvertError);
    EXPECT_TRUE(AnyLineHas(Log(), "Error: TDBSysInfo.LoadDBSysInf: Ошибка загрузки системных параметров БД: "));
}
