// Real Firebird servers of the built kits as services of a temporary
// machine: found by version and by port, moved to another port, installed
// from a kit that is there, and removed only when this tool installed them.
// The kits labelled 4 and 2.5 hold Firebird 3 ("relabelled").
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/TFirebird.h"
#include "framework/system/T_Cmd.h"
#include "framework/system/T_Service.h"
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/InstalledFbService.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedHttpSettings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

using namespace testsupport;
namespace fs = std::filesystem;
using S = TJclServiceState;

class FirebirdServicesTest : public MachineRootTest {
protected:
    std::string Kits() const { return Root() + "opt/Firebird/"; }
    bool Logged(const std::string& line) const {
        const auto log = LogTail();
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l == "[main] " + line; });
    }
    // The engine version the server on the port reports for a new database.
    static std::string EngineVersion(const InstalledFbService& fb, const std::string& db) {
        return fb.Isql("create database '" + fb.Address(db) +
                       "' default character set WIN1251;\n"
                       "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database;\n");
    }
    // A kit that is missing is asked of a download server that is not there.
    ScopedHttpSettings http_;
};

TEST_F(FirebirdServicesTest, TwoKitsRunAsServicesAndOneMovesToANewPort_Relabelled4) {
    InstalledFbService fb3("Firebird_3_x64");
    InstalledFbService fb4("Firebird_4_x64");
    fs::create_directories(Root() + "db");
    EXPECT_NE(EngineVersion(fb3, Root() + "db/three.fdb").find("3.0.11"), std::string::npos);
    EXPECT_NE(EngineVersion(fb4, Root() + "db/four.fdb").find("3.0.11"), std::string::npos);

    TFirebird list;
    ASSERT_EQ(list.Count(), 2);
    TFirebirdItem* item3 = list.FindByFBNum(3);
    TFirebirdItem* item4 = list.FindByFBNum(4);
    ASSERT_NE(item3, nullptr);
    ASSERT_NE(item4, nullptr);
    EXPECT_EQ(item3->ServiceName, "FirebirdServerV3vok");
    EXPECT_EQ(item3->FirebirdInstance, "V3vok");
    EXPECT_EQ(item3->FirebirdDir, Kits() + "Firebird_3_x64/");
    EXPECT_EQ(item3->FirebirdVer, "3.0.11.33637");
    EXPECT_EQ(item4->FirebirdVer, "4.0.11.33637");
    EXPECT_EQ(item3->ServiceState, S::ssRunning);
    EXPECT_EQ(list.FindByPort(std::to_string(fb3.port())), item3);
    EXPECT_EQ(list.FindByPort(std::to_string(fb4.port())), item4);

    const int oldPort = fb4.port();
    const int newPort = FreeTcpPort();
    const std::string conf = Kits() + "Firebird_4_x64/firebird.conf";
    const std::string before = ReadBytes(conf);
    ASSERT_TRUE(item4->SetPort(std::to_string(newPort)));
    fb4.SetPortSeen(newPort);
    EXPECT_EQ(item4->ServiceState, S::ssRunning);
    EXPECT_TRUE(WaitListening(newPort, true));
    EXPECT_TRUE(WaitListening(oldPort, false));
    EXPECT_EQ(ReadBytes(conf), fbconf::WithPort(before, std::to_string(newPort)));
    EXPECT_NO_THROW(fb4.Isql("connect '" + fb4.Address(Root() + "db/four.fdb") + "';\n"));
    EXPECT_TRUE(Logged("Info: TFirebirdItem.SetPort: Переключение с порта " + std::to_string(oldPort) + " на порт " +
                       std::to_string(newPort)));

    TFirebird fresh;
    EXPECT_EQ(fresh.FindByPort(std::to_string(newPort))->ServiceName, "FirebirdServerV4vok");
    EXPECT_EQ(fresh.FindByPort(std::to_string(oldPort)), nullptr);
    EXPECT_EQ(fresh.FindByPort(std::to_string(fb3.port()))->ServiceName, "FirebirdServerV3vok");
}

// The 2.5 kit keeps its server in bin/; the whole kit goes with its service.
TEST_F(FirebirdServicesTest, UninstallRemovesOnlyAnInstanceThisToolInstalled_Relabelled25) {
    InstalledFbService foreign("Firebird_3_x64", "DefaultInstance");
    InstalledFbService own("Firebird_2_x64");

    TFirebird list;
    ASSERT_EQ(list.Count(), 2);
    TFirebirdItem* foreignItem = list.FindByFBNum(3);
    TFirebirdItem* ownItem = list.FindByFBNum(2);
    ASSERT_NE(foreignItem, nullptr);
    ASSERT_NE(ownItem, nullptr);
    EXPECT_EQ(ownItem->FirebirdDir, Kits() + "Firebird_2_x64/bin/");
    EXPECT_EQ(ownItem->FirebirdPort, std::to_string(own.port()));

    EXPECT_FALSE(foreignItem->ServiceUninstall());
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerDefaultInstance").State, S::ssRunning);
    EXPECT_TRUE(PortListening(foreign.port()));
    EXPECT_TRUE(fs::exists(foreign.kitDir() + "/firebird.conf"));

    EXPECT_TRUE(ownItem->ServiceUninstall());
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV2vok").Name, "none");
    EXPECT_FALSE(PortListening(own.port()));
    EXPECT_FALSE(fs::exists(own.kitDir()));
    EXPECT_TRUE(fs::exists(Kits())); // the base folder stays
    EXPECT_TRUE(PortListening(foreign.port()));
}

// A kit outside the kits' folder: its service goes, its files stay.
TEST_F(FirebirdServicesTest, UninstallKeepsAKitFolderOutsideTheKitsFolder) {
    const std::string kit = CopyKit("Firebird_3_x64", Root() + "elsewhere");
    std::string out;
    ASSERT_EQ(RunProgram(kit + "/instsvc", {"install", "-name", "X3vok"}, {}, "", out), 0) << out;
    TFirebird list;
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Item(0)->ServiceUninstall());
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerX3vok").Name, "none");
    EXPECT_TRUE(fs::exists(kit + "/firebird.conf"));
}

TEST_F(FirebirdServicesTest, ServersAreInstalledFromKitsThatAreThere_Relabelled25) {
    CopyKit("Firebird_3_x64", Kits());
    CopyKit("Firebird_2_x64", Kits());
    CopyKit("Firebird_2_x64_Embedded", Kits());
    TFirebird list;
    list.IsMsAdmin = true;
    const int firstPort = FreeTcpPort();
    list.InstallFirstPort = std::to_string(firstPort);

    ASSERT_TRUE(list.ServiceInst(3));
    TFirebirdItem* item3 = list.FindByFBNum(3);
    ASSERT_NE(item3, nullptr);
    EXPECT_EQ(item3->ServiceName, "FirebirdServerV3vok");
    EXPECT_EQ(item3->DisplayName, "Firebird Server - V3vok");
    EXPECT_EQ(item3->FileName, "\"" + Kits() + "Firebird_3_x64/firebird\" -s V3vok");
    EXPECT_EQ(item3->ServiceStartType, TJclServiceStartType::sstAuto);
    EXPECT_EQ(item3->ServiceState, S::ssStopped);
    const int port3 = std::stoi(item3->FirebirdPort);
    EXPECT_GE(port3, firstPort);
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(Kits() + "Firebird_3_x64/firebird.conf")), item3->FirebirdPort);
    EXPECT_TRUE(Logged("Info: TFirebird.ServiceInst: Успешно установлен Firebird 3 и служба: Firebird Server - V3vok"));

    // The new server runs on its port.
    ASSERT_TRUE(item3->ServiceStart());
    EXPECT_TRUE(WaitListening(port3, true));
    std::string out;
    fs::create_directories(Root() + "db");
    EXPECT_NO_THROW(KitIsql(Kits() + "Firebird_3_x64",
                            "create database '127.0.0.1/" + item3->FirebirdPort + ":" + Root() + "db/new.fdb';\n"));
    EXPECT_TRUE(item3->ServiceStop());
    EXPECT_TRUE(WaitListening(port3, false));

    // Asked again: the listed server is enough.
    ASSERT_TRUE(list.ServiceInst(3));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(Logged("Info: TFirebird.ServiceInst: Для версии Firebird 3 найдена служба: Firebird Server - V3vok"));

    // 2.5: instsvc in bin/ with "-c", the port in the kit's firebird.conf one folder up.
    list.InstallFirstPort = std::to_string(FreeTcpPort());
    ASSERT_TRUE(list.ServiceInst(2));
    TFirebirdItem* item2 = list.FindByFBNum(2);
    ASSERT_NE(item2, nullptr);
    EXPECT_EQ(item2->FileName, "\"" + Kits() + "Firebird_2_x64/bin/firebird\" -s V2vok");
    EXPECT_EQ(item2->FirebirdDir, Kits() + "Firebird_2_x64/bin/");
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(Kits() + "Firebird_2_x64/firebird.conf")), item2->FirebirdPort);
    EXPECT_FALSE(item2->FirebirdPort.empty());

    // No kit of 4 here, and none to fetch: the download server does not answer.
    EXPECT_FALSE(list.ServiceInst(4));
    EXPECT_TRUE(Logged("Error: TFirebird.ServiceInst: Ошибка копирования дистрибутива Firebird в " + Kits() +
                       "Firebird_4_x64/"));
    EXPECT_EQ(list.FindByFBNum(4), nullptr);

    // 2.5 is listed, but the embedded kit has gone.
    fs::remove_all(Kits() + "Firebird_2_x64_Embedded");
    EXPECT_FALSE(list.ServiceInst(2));
    EXPECT_TRUE(Logged("Error: TFirebird.ServiceInst: Ошибка копирования дистрибутива Firebird в " + Kits() +
                       "Firebird_2_x64_Embedded/"));

    list.IsMsAdmin = false;
    EXPECT_FALSE(list.ServiceInst(3));
    EXPECT_TRUE(Logged("Error: TFirebird.ServiceInst: Нет прав администратора "));

    list.IsMsAdmin = true;
    for (TFirebirdItem* item : {list.FindByFBNum(3), list.FindByFBNum(2)})
        EXPECT_TRUE(item->ServiceUninstall()) << item->ServiceName;
    EXPECT_FALSE(fs::exists(Kits() + "Firebird_3_x64"));
    EXPECT_FALSE(fs::exists(Kits() + "Firebird_2_x64"));
}

// The administrator password is a setting of the program: a server it
// installs from a kit serves with that password, not with the kit's own.
// The password reaches the kit's isql or gsec on its input only: neither the log
// nor the command file ever holds it.
class KitPasswordTest : public FirebirdServicesTest {
protected:
    void SetUp() override {
        FirebirdServicesTest::SetUp();
        kitPassword_ = FbPassword();
        password_.emplace("ISC_PASSWORD", kPassword);
    }
    void TearDown() override {
        for (const char* name : {"FirebirdServerV2vok", "FirebirdServerV3vok", "FirebirdServerV4vok"})
            if (T_Service::ServiceByName(name).Name != "none") {
                T_Service::ServiceStop(name, 0, false, 30);
                T_Service::ServiceUnInstall(name);
            }
        password_.reset();
        FirebirdServicesTest::TearDown();
    }
    // The installed server of the major version, started: it takes `password`
    // and refuses the kit's own; the password is in neither the log nor the
    // command file.
    void ExpectServesWithOnly(TFirebird& list, int major, const std::string& programDir, const std::string& password) {
        TFirebirdItem* item = list.FindByFBNum(major);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->ServiceStart());
        ASSERT_TRUE(WaitListening(std::stoi(item->FirebirdPort), true));
        fs::create_directories(Root() + "db");
        const std::string db =
            "127.0.0.1/" + item->FirebirdPort + ":" + Root() + "db/v" + std::to_string(major) + ".fdb";
        EXPECT_NO_THROW(KitIsql(programDir, "create database '" + db + "';\n", "", password));
        try {
            KitIsql(programDir, "connect '" + db + "';\n", "", kitPassword_);
            ADD_FAILURE() << "the kit's own password is still taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Your user name and password are not defined"), std::string::npos)
                << e.what();
        }
        for (const std::string& line : ReadLogLines(DayFile()))
            EXPECT_EQ(line.find(password), std::string::npos) << line;
        EXPECT_EQ(ReadBytes(T_Cmd::DefaultFile()).find(password), std::string::npos);
    }
    // The reason logged on the line after the latest failure to set the
    // password of the kit in Kits(); nothing when there is none.
    std::optional<std::string> PasswordFailure(const std::string& kitName) const {
        const std::vector<std::string> lines = ReadLogMessages(DayFile());
        const std::string error = "Error: TFirebird.ServiceInst: Ошибка установки пароля администратора SYSDBA "
                                  "сервера Firebird в " +
                                  Kits() + kitName + "/";
        const auto at =
            std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& l) { return l.ends_with(error); });
        if (at == lines.rend() || at == lines.rbegin()) return std::nullopt;
        return at[-1];
    }
    // A quote and a semicolon for the SQL, Cyrillic letters for the encoding.
    static constexpr const char* kPassword = "Адм'ин;Pw-4";
    std::string kitPassword_;
    std::optional<testsupport::ScopedEnv> password_;
};

TEST_F(KitPasswordTest, AnInstalledServerServesWithTheProgramsPasswordNotTheKits_Relabelled4) {
    ASSERT_NE(kitPassword_, kPassword);
    CopyKit("Firebird_4_x64", Kits());
    TFirebird list;
    list.IsMsAdmin = true;
    list.InstallFirstPort = std::to_string(FreeTcpPort());

    ASSERT_TRUE(list.ServiceInst(4));
    EXPECT_TRUE(Logged("Info: TFirebird.ServiceInst: Администратору SYSDBA сервера Firebird в " + Kits() +
                       "Firebird_4_x64/ установлен пароль программы"));
    ExpectServesWithOnly(list, 4, Kits() + "Firebird_4_x64", kPassword);
}

// A kit whose password cannot be set is not registered: its server would
// serve with the kit's password.
TEST_F(KitPasswordTest, AKitWhosePasswordCannotBeSetIsNotInstalled) {
    const std::string kit = CopyKit("Firebird_3_x64", Kits());
    fs::remove(kit + "/isql");
    TFirebird list;
    list.IsMsAdmin = true;
    list.InstallFirstPort = std::to_string(FreeTcpPort());

    EXPECT_FALSE(list.ServiceInst(3));
    const std::optional<std::string> reason = PasswordFailure("Firebird_3_x64");
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->starts_with(kit + "/isql не запущен: ")) << *reason;
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV3vok").Name, "none");
    EXPECT_EQ(list.FindByFBNum(3), nullptr);
}

// A 2.5 kit has neither the security.db alias nor "create or alter user": its
// users live in security2.fdb in the kit's folder and are changed by its gsec
// (here Firebird 3's gsec, in embedded mode, on the relabelled kit's
// security2.fdb). gsec, too, gets the password on its input only.
TEST_F(KitPasswordTest, A25KitGetsTheProgramsPasswordThroughGsec_Relabelled25) {
    // gsec's line carries printable ASCII only; a quote and a semicolon, and
    // more than the 8 bytes 2.5 compares.
    const std::string password = "Adm'in;Pw-4x";
    ::setenv("ISC_PASSWORD", password.c_str(), 1);
    ASSERT_NE(kitPassword_, password);
    const std::string kit = CopyKit("Firebird_2_x64", Kits());
    CopyKit("Firebird_2_x64_Embedded", Kits());
    fs::remove(kit + "/databases.conf"); // as in a real 2.5 kit: isql would find no security.db
    TFirebird list;
    list.IsMsAdmin = true;
    list.InstallFirstPort = std::to_string(FreeTcpPort());

    ASSERT_TRUE(list.ServiceInst(2));
    EXPECT_TRUE(Logged("Info: TFirebird.ServiceInst: Администратору SYSDBA сервера Firebird в " + Kits() +
                       "Firebird_2_x64/ установлен пароль программы"));
    ExpectServesWithOnly(list, 2, kit + "/bin", password);
}

// gsec ends with 0 whatever its commands met, and cuts its lines into words
// at blanks and at every byte beyond ASCII: a password it would set cut short
// is refused before it runs, and what it complains of is a failure. Either
// way the kit is not registered and its security database is as it was.
TEST_F(KitPasswordTest, A25KitWhosePasswordGsecCannotSetIsNotInstalled_Relabelled25) {
    struct Case {
        const char* what;
        const char* password;
        bool spoilSecurityDb; // not a database
        const char* reason;   // what the line after the error begins with, after the kit's gsec
    } cases[] = {
        {"Cyrillic letters", "Адм'ин;Pw-4", false, " не может установить пароль администратора: для Firebird 2.5"},
        {"a blank", "two words", false, " не может установить пароль администратора: для Firebird 2.5"},
        {"taken for a switch", "-database", false, " не может установить пароль администратора: для Firebird 2.5"},
        {"security2.fdb that is no database", "Plain-9x", true, ": unable to open database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("ISC_PASSWORD", c.password, 1);
        const std::string kit = CopyKit("Firebird_2_x64", Kits());
        const std::string security = kit + "/security2.fdb";
        if (c.spoilSecurityDb) WriteBytes(security, "no database");
        const std::string before = ReadBytes(security);
        TFirebird list;
        list.IsMsAdmin = true;
        list.InstallFirstPort = std::to_string(FreeTcpPort());

        EXPECT_FALSE(list.ServiceInst(2));
        const std::optional<std::string> reason = PasswordFailure("Firebird_2_x64");
        ASSERT_TRUE(reason);
        EXPECT_TRUE(reason->starts_with(kit + "/bin/gsec" + c.reason)) << *reason;
        EXPECT_EQ(ReadBytes(security), before);
        EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV2vok").Name, "none");
        EXPECT_EQ(list.FindByFBNum(2), nullptr);
        for (const std::string& line : ReadLogLines(DayFile()))
            EXPECT_EQ(line.find(c.password), std::string::npos) << line;
        fs::remove_all(kit);
    }
}

// The password goes only into a security database that is the kit's own
// file: a link, a second name, a missing file or a kit folder that is itself
// a link could lead the kit's tool to a neighbouring server's users. Such a
// kit is not installed, and the neighbour's security database stays as it was.
TEST_F(KitPasswordTest, ASecurityDatabaseThatIsNotTheKitsOwnFileIsRefused_Relabelled4) {
    const std::string neighbour = CopyKit("Firebird_3_x64", Kits()) + "/security3.fdb";
    const std::string before = ReadBytes(neighbour);
    struct Case {
        const char* what;
        std::function<void(const std::string& kit)> spoil;
        const char* why;
    };
    const Case cases[] = {
        {"a link to the neighbour's",
         [](const std::string& kit) {
             fs::remove(kit + "/security4.fdb");
             fs::create_symlink("../Firebird_3_x64/security3.fdb", kit + "/security4.fdb");
         },
         "это ссылка"},
        {"a second name of the neighbour's",
         [&](const std::string& kit) {
             fs::remove(kit + "/security4.fdb");
             fs::create_hard_link(neighbour, kit + "/security4.fdb");
         },
         "у файла есть другие имена"},
        {"missing", [](const std::string& kit) { fs::remove(kit + "/security4.fdb"); }, "файла нет"},
        {"the kit folder a link to the neighbour's",
         [](const std::string& kit) {
             fs::remove_all(kit);
             fs::create_directory_symlink("Firebird_3_x64", kit);
         },
         "папка сервера — не папка, а ссылка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kit = CopyKit("Firebird_4_x64", Kits());
        c.spoil(kit);
        TFirebird list;
        list.IsMsAdmin = true;
        list.InstallFirstPort = std::to_string(FreeTcpPort());

        EXPECT_FALSE(list.ServiceInst(4));
        const std::optional<std::string> reason = PasswordFailure("Firebird_4_x64");
        ASSERT_TRUE(reason);
        EXPECT_EQ(*reason, "База пользователей " + kit + "/security4.fdb не является отдельным файлом " +
                               "в папке сервера (" + c.why + "): пароль администратора в ней не устанавливается");
        EXPECT_EQ(ReadBytes(neighbour), before);
        EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV4vok").Name, "none");
        fs::remove_all(kit);
    }
}

// The kit's alias of its security database may name any file: the password
// goes into the kit's own security4.fdb, opened by its path, and the server
// serves with it; the file the alias names is left alone.
TEST_F(KitPasswordTest, ThePasswordGoesIntoTheKitsOwnFileWhereverItsAliasPoints_Relabelled4) {
    const std::string neighbour = CopyKit("Firebird_3_x64", Kits()) + "/security3.fdb";
    const std::string before = ReadBytes(neighbour);
    const std::string kit = CopyKit("Firebird_4_x64", Kits());
    WriteBytes(kit + "/databases.conf", "security.db = " + neighbour + "\n");
    TFirebird list;
    list.IsMsAdmin = true;
    list.InstallFirstPort = std::to_string(FreeTcpPort());

    ASSERT_TRUE(list.ServiceInst(4));
    EXPECT_EQ(ReadBytes(neighbour), before);
    ExpectServesWithOnly(list, 4, kit, kPassword);
}
