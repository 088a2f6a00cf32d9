// A database role without a server: its markers, a missing file or client
// library, its attached-program items with their text and the services
// found behind them on an emulated machine.
#include "converter/role/TDBSysInfo.h"
#include "framework/platform/SystemError.h"
#include "framework/system/T_Cmd.h"
#include "framework/system/T_Service.h"
#include "tests/converter/RoleLog.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/ScopedHttpSettings.h"

#include <filesystem>

namespace fs = std::filesystem;
using S = TJclServiceState;

namespace {

class RoleTest : public ServiceTest {
protected:
    std::unique_ptr<TDBSysInfo> Role(const std::string& file, const std::string& version = "3",
                                     const std::string& caption = "Исходная") {
        return std::make_unique<TDBSysInfo>(caption, "127.0.0.1", "3050", "WIN1251", "SYSDBA", "role-secret",
                                            version, file, &server_, &list_);
    }
    std::vector<std::string> Log() const { return testsupport::ReadLogMessages(DayFile()); }

    // A missing client is asked of a download server that is not there.
    testsupport::ScopedHttpSettings http_;
    TFirebird list_;
    TFirebirdItem server_;
};

TEST_F(RoleTest, ANewRoleIsNotLoadedWhateverItWasGiven) {
    server_.FirebirdVer = "3.0.11.33637";
    const auto role = Role(Root() + "db/a.fdb", "2.5");
    EXPECT_EQ(role->Firebird, nullptr);
    EXPECT_EQ(role->FirebirdList, &list_);
    EXPECT_EQ(role->CharSet, "");
    EXPECT_EQ(role->FBVer, "");
    EXPECT_EQ(role->FileSize, TDBSysInfo::kNotLoaded);
    EXPECT_EQ(role->DriveFreeSpace, TDBSysInfo::kNotLoaded);
    EXPECT_EQ(role->Dep_id, -1);
    EXPECT_EQ(role->Count(), 0);
    EXPECT_EQ(role->FirebirdDir(), "");
    EXPECT_EQ(role->StatusToStr(), "Нет файла базы данных");

    // Not connected: the major version of the version given.
    const std::pair<const char*, int> versions[] = {
        {"2.5", 2}, {"3.0.7.33374", 3}, {"4", 4}, {"", 0}, {"Не устанавливать", 0}, {"V3", 0}};
    for (const auto& [version, num] : versions) {
        role->FBVerNum = version;
        EXPECT_EQ(role->FBNum(), num) << version;
    }

    // ClearMain resets what loading found and keeps the rest.
    role->FileSize = 10;
    role->CharSet = "WIN1251";
    role->Firebird = &server_;
    role->Dep_id = 7;
    role->FBVerNum = "3.0.11";
    role->ClearMain();
    EXPECT_EQ(role->FileSize, TDBSysInfo::kNotLoaded);
    EXPECT_EQ(role->CharSet, "");
    EXPECT_EQ(role->Firebird, nullptr);
    EXPECT_EQ(role->Dep_id, 7);
    EXPECT_EQ(role->FBVerNum, "3.0.11");
    EXPECT_EQ(role->Password, "role-secret");
}

TEST_F(RoleTest, ARoleWithoutAFileName) {
    const auto role = Role("", "3", "Подразделение");
    EXPECT_TRUE(role->Refresh());
    EXPECT_EQ(role->FileSize, TDBSysInfo::kNoFileName);
    EXPECT_EQ(role->DriveFreeSpace, TDBSysInfo::kNoFileName);
    EXPECT_EQ(role->Firebird, nullptr);
    EXPECT_FALSE(role->Connect());
    EXPECT_FALSE(role->IsConnected());
    EXPECT_TRUE(role->ProcessTerminate());
    EXPECT_EQ(Log().back(), "Info: TDBSysInfo.ProcessTerminate: Нет файла БД \"Подразделение\" ");
}

TEST_F(RoleTest, AFileThatIsNotThereIsLoadedWithoutConnecting) {
    const std::string file = Root() + "Базы данных/Нет/Склад.fdb"; // its folders are missing too
    const auto role = Role(file);
    EXPECT_TRUE(role->Refresh());
    EXPECT_EQ(role->FileSize, TDBSysInfo::kNotLoaded);
    EXPECT_GT(role->DriveFreeSpace, 0); // the file system the file would be on
    EXPECT_EQ(role->StatusToStr(), "Нет файла базы данных");
    EXPECT_TRUE(role->Disconnect());
    EXPECT_TRUE(role->ProcessTerminate());
    const auto log = Log();
    EXPECT_TRUE(HasLine(log, "Warning: TDBSysInfo.LoadFileInf: Файл базы данных " + file + " не найден: "));
    EXPECT_FALSE(AnyLineHas(log, "Подключение к БД"));
    EXPECT_EQ(log.back(), "Info: TDBSysInfo.ProcessTerminate: Нет файла БД \"Исходная\" " + file);
}

// The command file for gstat that cannot be written is told apart from one
// that cannot be run; nothing is started.
TEST_F(RoleTest, PageBuffersWithoutAWritableCommandFile) {
    const std::string cmdFile = layout_.programDir + "tmp_gstat" + T_Cmd::kFileExt;
    fs::create_directories(cmdFile); // a folder where the file would go
    const auto role = Role(Root() + "db/a.fdb");
    EXPECT_EQ(role->GetPageBuffers(), -1);
    const auto log = Log();
    EXPECT_EQ(log.back(), "Error: TDBSysInfo.GetPageBuffers: Ошибка записи временного командного файла " + cmdFile);
    EXPECT_FALSE(AnyLineHas(log, "Ошибка при выполнении временного командного файла"));
    EXPECT_FALSE(fs::exists(layout_.programDir + "tmp_gstat.log"));
}

// No server on the machine and no client folder: a clear error, no connection.
TEST_F(RoleTest, AMissingClientLibraryIsAnErrorNotACrash) {
    const std::string file = Root() + "db/a.fdb";
    fs::create_directories(Root() + "db");
    testsupport::WriteBytes(file, std::string(8192, 'x'));
    const auto role = Role(file);
    EXPECT_EQ(role->StatusToStr(), "Найден файл базы данных, но не подключен");
    EXPECT_FALSE(role->Refresh());
    EXPECT_EQ(role->FileSize, 8192);
    EXPECT_FALSE(role->IsConnected());
    // No server runs on the port: that is said, not a library that is missing.
    EXPECT_TRUE(HasLine(Log(), "Error: TDBSysInfo.Connect: На порту 3050 не работает сервер Firebird, нет подключения "
                               "к БД \"Исходная\" " + file));
    EXPECT_FALSE(AnyLineHas(Log(), "Нет клиентской библиотеки"));

    // A server item of version 3 whose product client is not there and cannot be fetched.
    server_.ServiceName = "FirebirdServerV3vok";
    server_.FirebirdVer = "3.0.11.33637";
    role->Firebird = &server_;
    EXPECT_FALSE(role->Connect());
    EXPECT_EQ(Log().back(), "Error: TDBSysInfo.Connect: Нет клиентской библиотеки Firebird для подключения к БД "
                            "\"Исходная\" " + file + " (служба FirebirdServerV3vok, версия 3.0.11.33637)");
    EXPECT_FALSE(AnyLineHas(Log(), "Подключение к БД"));
    // Not connected, so what is attached cannot be seen: no success.
    EXPECT_FALSE(role->ProcessTerminate());
}

TEST_F(RoleTest, ItemsAreKeptByProcessIdAndFoundByName) {
    const auto role = Role(Root() + "db/a.fdb");
    TApplItem* keeper = role->ItemsAdd(101, "C:\\TOVAN\\TOVANKEEPER.EXE");
    TApplItem* freeze = role->ItemsAdd(102, "C:\\Tovan\\TovanKeeperCheckFreeze.exe");
    TApplItem* sync = role->ItemsAdd(103, "/opt/tovan/SyncRecv.exe");
    EXPECT_EQ(role->ItemsAdd(101, "/other/path"), keeper);
    EXPECT_EQ(keeper->REMOTE_PROCESS, "C:\\TOVAN\\TOVANKEEPER.EXE");
    EXPECT_EQ(role->Count(), 3);
    EXPECT_EQ(sync->Index, 2);
    const auto log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Info: TDBSysInfo.ItemsAdd: Добавлен процесс PID=101 C:\\TOVAN\\TOVANKEEPER.EXE"),
              1);

    // Only active items are found.
    EXPECT_EQ(role->ItemsByProcess("TovanKeeper.exe"), nullptr);
    keeper->IsActive = freeze->IsActive = sync->IsActive = true;
    EXPECT_EQ(role->ItemsByProcess("TovanKeeper.exe"), keeper);
    EXPECT_EQ(role->ItemsByProcess("TovanKeeperCheckFreeze.exe"), freeze);
    EXPECT_EQ(role->ItemsByProcess("syncrecv.EXE"), sync);
    EXPECT_EQ(role->ItemsByProcess("SyncSend.exe"), nullptr);
    keeper->IsActive = false;
    EXPECT_EQ(role->ItemsByProcess("TovanKeeper.exe"), nullptr); // CheckFreeze does not match it
    // The product's programs on Linux carry no ".exe"; a longer name is another program.
    TApplItem* send = role->ItemsAdd(104, "/opt/tovan/SyncSend");
    TApplItem* older = role->ItemsAdd(105, "/opt/tovan/SyncSendOld");
    send->IsActive = older->IsActive = true;
    EXPECT_EQ(role->ItemsByProcess("SyncSend.exe"), send);
    send->IsActive = false;
    EXPECT_EQ(role->ItemsByProcess("SyncSend.exe"), nullptr);
    older->IsActive = false;

    keeper->IsService = true;
    keeper->ServiceName = "TovanKeeper";
    keeper->ServiceState = S::ssStopped;
    const std::string stopped = T_Service::ServiceStateToStr(S::ssStopped);
    EXPECT_EQ(role->ProcessToStr(true, true, false),
              "1. C:\\TOVAN\\TOVANKEEPER.EXE, PID=101 (-), Service=TovanKeeper " + stopped +
                  "\r\n"
                  "2. C:\\Tovan\\TovanKeeperCheckFreeze.exe, PID=102 (+)\r\n"
                  "3. /opt/tovan/SyncRecv.exe, PID=103 (+)\r\n"
                  "4. /opt/tovan/SyncSend, PID=104 (-)\r\n"
                  "5. /opt/tovan/SyncSendOld, PID=105 (-)\r\n");
    keeper->IsActive = true;
    freeze->IsActive = false;
    EXPECT_EQ(role->ProcessToStr(true, true, true), "1. C:\\TOVAN\\TOVANKEEPER.EXE, PID=101, Service=TovanKeeper " +
                                                        stopped +
                                                        "\r\n"
                                                        "2. /opt/tovan/SyncRecv.exe, PID=103\r\n");
    EXPECT_EQ(role->ProcessToStr(false, true, false),
              "1. C:\\TOVAN\\TOVANKEEPER.EXE, PID=101 (+), Service=TovanKeeper " + stopped + "\r\n");
    EXPECT_EQ(role->ProcessToStr(false, false, false), "");
}

// The services behind attached programs: by the start of their command line
// and by their process. The program run by hand is no service's, though a
// service's command line begins with its path.
TEST_F(RoleTest, ServicesAreFoundBehindProgramsAndJudged) {
    const std::string keeperExe = Root() + "Tovan/TovanKeeper.exe";
    const std::string spacedExe = Root() + "Tovan/Keeper Two.exe";
    fs::create_directories(Root() + "Tovan");
    for (const std::string& exe : {keeperExe, spacedExe})
        fs::copy_file(testsupport::TestHelperPath(), exe);
    ASSERT_TRUE(T_Service::ServiceInstall("TovanKeeper", "Keeper", "", "LocalSystem", keeperExe + " service"));
    ASSERT_TRUE(T_Service::ServiceInstall("KeeperTwo", "Keeper 2", "", "LocalSystem", "\"" + spacedExe + "\" service"));
    ASSERT_EQ(Start("TovanKeeper", 10).State, S::ssRunning);
    ASSERT_EQ(Start("KeeperTwo", 10).State, S::ssRunning);
    testsupport::HelperProcess byHand({keeperExe, "sleep"});
    ASSERT_TRUE(byHand.WaitReady());
    auto pidOf = [](const std::string& service) {
        return static_cast<uint32_t>(T_Service::ServiceByName(service).ProcessId);
    };

    const auto role = Role(Root() + "db/a.fdb");
    TApplItem* keeper = role->ItemsAdd(pidOf("TovanKeeper"), keeperExe);
    TApplItem* spaced = role->ItemsAdd(pidOf("KeeperTwo"), spacedExe);
    TApplItem* nameless = role->ItemsAdd(203, "");
    TApplItem* plain = role->ItemsAdd(204, Root() + "Tovan/SyncRecv.exe");
    TApplItem* started = role->ItemsAdd(static_cast<uint32_t>(byHand.pid()), keeperExe);
    for (TApplItem* item : {keeper, spaced, nameless, plain, started})
        item->IsActive = true;
    EXPECT_TRUE(role->LoadServiceParam());
    EXPECT_TRUE(keeper->IsService);
    EXPECT_EQ(keeper->ServiceName, "TovanKeeper");
    EXPECT_EQ(keeper->ServiceState, S::ssRunning);
    EXPECT_TRUE(spaced->IsService);
    EXPECT_EQ(spaced->ServiceName, "KeeperTwo");
    EXPECT_FALSE(nameless->IsService); // an empty path would match every service
    EXPECT_FALSE(plain->IsService);
    EXPECT_FALSE(started->IsService);
    EXPECT_FALSE(role->AllProcessDisconnect);
    EXPECT_FALSE(role->AllServicesStop); // cleared whenever a service is found
    EXPECT_TRUE(role->AllServicesStart);
    EXPECT_FALSE(role->IsErrorCritical);
    EXPECT_TRUE(HasLine(Log(), "Нашли сервис: TovanKeeper по имени процесса " + keeperExe + " (" +
                                   std::to_string(keeper->REMOTE_PID) +
                                   ") в статусе: " + T_Service::ServiceStateToStr(S::ssRunning)));

    // Gone programs: a service item is taken as stopped without asking; one
    // the tool stopped and that does not run counts against AllServicesStart;
    // an access-denied error of the past makes the role's error critical.
    for (TApplItem* item : {keeper, spaced, nameless, plain, started})
        item->IsActive = false;
    keeper->ServiceNeedOn = true;
    spaced->MsgError = "Error: T_Service.ServiceStop: NtSvc.Stop(False): Отказано в доступе. Code: 5. ...";
    spaced->MsgErrorCode = platform::kErrorAccessDenied;
    EXPECT_TRUE(role->LoadServiceParam());
    EXPECT_TRUE(role->AllProcessDisconnect);
    EXPECT_TRUE(role->AllServicesStop);
    EXPECT_FALSE(role->AllServicesStart);
    EXPECT_TRUE(role->IsErrorCritical);
    EXPECT_EQ(spaced->ServiceState, S::ssStopped);
}

// The services the role stopped are started again, each as the one start
// loop does: one the manager refuses for good is not tried again nor waited
// for, and the others are not held up by it.
TEST_F(RoleTest, StoppedServicesAreStartedAgainAndARefusalIsNotRetried) {
    InstallHelper("Back");
    InstallHelper("Off");
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("Off", TJclServiceStartType::sstDisabled));
    const auto role = Role(Root() + "db/a.fdb");
    std::vector<std::chrono::milliseconds> pauses;
    role->Pause = [&](std::chrono::milliseconds ms) { pauses.push_back(ms); };
    for (const char* service : {"Off", "Back"}) {
        TApplItem* item = role->ItemsAdd(static_cast<uint32_t>(300 + role->Count()), Root() + service);
        item->IsService = item->ServiceNeedOn = true;
        item->ServiceName = service;
    }

    EXPECT_TRUE(role->ProcessServicesStart());
    Start("Back", 0); // running: stopped again when the test ends
    EXPECT_EQ(T_Service::ServiceByName("Back").State, S::ssRunning);
    EXPECT_EQ(T_Service::ServiceByName("Off").State, S::ssStopped);
    EXPECT_TRUE(pauses.empty());
    EXPECT_FALSE(role->AllServicesStart);
    EXPECT_EQ(role->Item(0)->MsgErrorCode, platform::kErrorServiceDisabled);
    const auto log = Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.starts_with("Info: TApplItem.ServiceStart: Запуск службы Off");
                            }),
              1);
    EXPECT_TRUE(HasLine(log, "Error: TDBSysInfo.ProcessServicesStart: Ошибка при запуске служб"));
}

} // namespace
