// Programs attached to a role's database are stopped: the product's service
// through the service manager (and remembered), a known program by name, the
// rest disconnected on the server and then ended as verified local processes.
#include "converter/role/TParam.h"
#include "framework/db/TmpQuery.h"
#include "framework/platform/Process.h"
#include "framework/platform/SystemError.h"
#include "tests/converter/role/RoleFirebirdFixture.h"
#include "tests/support/HelperProcess.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;
using S = TJclServiceState;

namespace {

class AttachedProgramsTest : public RoleFirebirdTest {
protected:
    // A copy of the test helper under the program's name.
    std::string Program(const std::string& name) {
        const std::string path = Root() + "Tovan/" + name;
        fs::create_directories(Root() + "Tovan");
        fs::copy_file(TestHelperPath(), path);
        return path;
    }
    HelperProcess Attached(const std::string& exe) {
        return HelperProcess({exe, "attach", "127.0.0.1", Port(), db_, client_});
    }
    // The test helper attached under a process name of its own choosing.
    HelperProcess AttachedAs(const std::string& name) {
        return HelperProcess({TestHelperPath(), "attach", "127.0.0.1", Port(), db_, client_, name});
    }
    // The service "TovanKeeper": the program attached to the fixture database.
    void StartKeeper(const std::string& exe) {
        ASSERT_TRUE(T_Service::ServiceInstall("TovanKeeper", "Tovan Keeper", "", "LocalSystem",
                                              "\"" + exe + "\" attach 127.0.0.1 " + Port() + " \"" + db_ + "\" \"" +
                                                  client_ + "\""));
        ASSERT_EQ(Start("TovanKeeper", 10).State, S::ssRunning);
    }
    // Reloads the attached programs until the service's program is among them.
    static void LoadUntilKeeperAttached(TDBSysInfo& role) {
        for (int i = 0; i < 100 && role.ItemsByProcess("TovanKeeper.exe") == nullptr; ++i) {
            std::this_thread::sleep_for(100ms);
            role.LoadConnectedAppl();
        }
        role.LoadServiceParam();
    }
    // A service that runs the program attached to the database.
    void StartAttachedService(const std::string& service, const std::string& exe, const std::string& db) {
        ASSERT_TRUE(T_Service::ServiceInstall(service, service, "", "LocalSystem",
                                              "\"" + exe + "\" attach 127.0.0.1 " + Port() + " \"" + db + "\" \"" +
                                                  client_ + "\""));
        ASSERT_EQ(Start(service, 10).State, S::ssRunning);
    }
    // Waits until a program of the name is attached, as a fresh attachment of
    // the watching role sees it.
    static void WaitAttached(TDBSysInfo& watch, const std::string& name) {
        for (int i = 0; i < 200; ++i) {
            watch.ReConnect();
            if (FastSQLValInt64("select count(*) from mon$attachments where mon$remote_process containing '" + name +
                                    "'",
                                {}, watch.ConDB->RdTr()) > 0)
                return;
            std::this_thread::sleep_for(50ms);
        }
        FAIL() << name << " did not attach";
    }
    // Attachments of other processes, as a fresh attachment sees them.
    int64_t ForeignAttachments(TDBSysInfo& role) {
        role.ReConnect();
        return FastSQLValInt64("select count(*) from mon$attachments where mon$remote_pid is not null and "
                               "mon$remote_pid <> :p1",
                               {platform::CurrentProcessId()}, role.ConDB->RdTr());
    }
};

TEST_F(AttachedProgramsTest, ProgramsAndTheServiceAreStoppedUntilNothingIsAttached) {
    const std::string syncRecv = Program("SyncRecv.exe"), keeper = Program("TovanKeeper.exe"),
                      other = Program("Other.exe");
    HelperProcess sync1 = Attached(syncRecv), sync2 = Attached(syncRecv), plain = Attached(other);
    ASSERT_TRUE(sync1.WaitReady() && sync2.WaitReady() && plain.WaitReady());
    StartKeeper(keeper);

    const auto role = Role();
    ASSERT_TRUE(role->Refresh());
    LoadUntilKeeperAttached(*role);
    ASSERT_EQ(role->Count(), 4);
    TApplItem* service = role->ItemsByProcess("TovanKeeper.exe");
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->IsService);
    EXPECT_EQ(service->ServiceName, "TovanKeeper");
    EXPECT_EQ(service->ServiceState, S::ssRunning);
    EXPECT_EQ(role->ProcessToStr(true, false, true),
              "1. " + syncRecv + ", PID=" + std::to_string(sync1.pid()) + "\r\n" + "2. " + syncRecv +
                  ", PID=" + std::to_string(sync2.pid()) + "\r\n" + "3. " + other + ", PID=" +
                  std::to_string(plain.pid()) + "\r\n");
    EXPECT_EQ(ForeignAttachments(*role), 4);

    EXPECT_TRUE(role->ProcessTerminate());

    EXPECT_EQ(ForeignAttachments(*role), 0);
    for (HelperProcess* p : {&sync1, &sync2, &plain})
        EXPECT_TRUE(p->WaitExit(5s).has_value()) << p->pid();
    // The service is stopped and remembered as one to start again.
    EXPECT_EQ(T_Service::ServiceByName("TovanKeeper").State, S::ssStopped);
    EXPECT_TRUE(service->IsService);
    EXPECT_FALSE(service->IsActive);
    EXPECT_TRUE(service->ServiceNeedOn);
    EXPECT_EQ(service->ServiceState, S::ssStopped);
    EXPECT_TRUE(service->MsgError.empty());
    EXPECT_TRUE(role->AllProcessDisconnect);
    EXPECT_TRUE(role->AllServicesStop);
    EXPECT_FALSE(role->AllServicesStart);
    EXPECT_EQ(role->ProcessToStr(true, true, true), "");

    // A service pass, a disconnection pass and the final pause; none slept.
    ASSERT_EQ(pauses_.size(), 3u);
    for (const auto pause : pauses_)
        EXPECT_EQ(pause, 10000ms);
    const auto log = Log();
    const std::string op = "Info: TDBSysInfo.ProcessTerminate: ";
    for (const std::string& line :
         {op + "Start БД \"Исходная\" " + db_, op + "Остановка служб № 1",
          "Info: TApplItem.ServiceStop: Остановка службы TovanKeeper процесса " + keeper + " (" +
              std::to_string(service->REMOTE_PID) + ")",
          op + "Завершается PID=" + std::to_string(sync1.pid()) + " " + syncRecv, op + "Отключение приложений № 1",
          op + "Удаляем все подключения к базе данных, кроме текущего с pid=" +
              std::to_string(platform::CurrentProcessId()),
          op + "Принудительное завершение всех процессов через Terminate",
          op + "Завершается PID=" + std::to_string(sync2.pid()) + " " + syncRecv})
        EXPECT_TRUE(HasLine(log, line)) << line;
    EXPECT_FALSE(HasLine(log, op + "Остановка служб № 2"));
    EXPECT_FALSE(HasLine(log, op + "Отключение приложений № 2"));
    EXPECT_TRUE(HasLine(log, op + "Finish Успешная остановка служб и приложений БД \"Исходная\" " + db_));
    EXPECT_FALSE(AnyLineHas(log, FbPassword()));
}

// A service stop once refused with access denied fails every later stopping
// of the role at once: nothing else is touched.
TEST_F(AttachedProgramsTest, AnAccessDeniedServiceEndsTheStoppingAtOnce) {
    const std::string syncRecv = Program("SyncRecv.exe"), keeper = Program("TovanKeeper.exe");
    HelperProcess sync = Attached(syncRecv);
    ASSERT_TRUE(sync.WaitReady());
    StartKeeper(keeper);
    auto role = Role();
    ASSERT_TRUE(role->Refresh());
    LoadUntilKeeperAttached(*role);
    TApplItem* service = role->ItemsByProcess("TovanKeeper.exe");
    ASSERT_NE(service, nullptr);
    service->MsgError = "Error: T_Service.ServiceStop: NtSvc.Stop(False): System Error.  Code: 5.\r\nAccess is denied.";
    service->MsgErrorCode = platform::kErrorAccessDenied;

    EXPECT_FALSE(role->ProcessTerminate());
    EXPECT_TRUE(role->IsErrorCritical);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_TRUE(sync.Running());
    EXPECT_EQ(Log().back(),
              "Error: TDBSysInfo.ProcessTerminate: Отказано в доступе при остановке службы TovanKeeper");
    // What the conversion adds to its error text: the service was asked to
    // stop before its old refusal was seen, and nothing was reloaded since.
    EXPECT_EQ(role->ProcessToStr(true, true, true),
              "1. " + syncRecv + ", PID=" + std::to_string(sync.pid()) + "\r\n" + "2. " + keeper +
                  ", PID=" + std::to_string(service->REMOTE_PID) + ", Service=TovanKeeper " +
                  T_Service::ServiceStateToStr(S::ssStopped) + "\r\n");

    // The conversion remembers that service and starts it again.
    TParamScope param({}, layout_.executable);
    param->rDBWork = std::move(role);
    EXPECT_TRUE(param->ServicesAdd());
    EXPECT_EQ(param->StoppedServicesToStr(true),
              "Service=TovanKeeper " + T_Service::ServiceStateToStr(S::ssStopped) + "\r\n");
    EXPECT_TRUE(param->ServicesStart());
    EXPECT_EQ(T_Service::ServiceByName("TovanKeeper").State, S::ssRunning);
}

// A stop the manager refuses for good (here the service was removed while
// its program runs: 1060) ends the stopping at once, as access denied does:
// no later pass would fare better, and nothing else is touched.
TEST_F(AttachedProgramsTest, AStopRefusedForGoodEndsTheStoppingAtOnce) {
    const std::string syncRecv = Program("SyncRecv.exe"), keeper = Program("TovanKeeper.exe");
    HelperProcess sync = Attached(syncRecv);
    ASSERT_TRUE(sync.WaitReady());
    StartKeeper(keeper);
    const auto role = Role();
    ASSERT_TRUE(role->Refresh());
    LoadUntilKeeperAttached(*role);
    ASSERT_NE(role->ItemsByProcess("TovanKeeper.exe"), nullptr);
    ASSERT_TRUE(T_Service::ServiceUnInstall("TovanKeeper"));

    EXPECT_FALSE(role->ProcessTerminate());
    EXPECT_TRUE(role->IsErrorCritical);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_TRUE(sync.Running());
    const auto log = Log();
    EXPECT_TRUE(AnyLineHas(log, "Error: TApplItem.ServiceStop: Error: T_Service.ServiceStop: NtSvc.Stop(False): "
                                "System Error.  Code: 1060."));
    EXPECT_EQ(log.back(), "Error: TDBSysInfo.ProcessTerminate: Диспетчер служб отказал в остановке службы "
                          "TovanKeeper, повторять остановку бесполезно");
}

// One program installed once and run as two services, each attached to a
// database of its own: stopping the programs of one database stops its own
// service only, and the run's end starts that one again.
TEST_F(AttachedProgramsTest, OfTwoServicesOfOneProgramOnlyTheDatabasesOwnIsStoppedAndStarted) {
    const std::string keeper = Program("TovanKeeper.exe");
    const std::string otherDb = fs::path(db_).parent_path() / "Другая база.fdb";
    fs::copy_file(db_, otherDb);
    // The manager lists them by name: B's command line is the last that matches the program.
    ASSERT_NO_FATAL_FAILURE(StartAttachedService("KeeperA", keeper, db_));
    ASSERT_NO_FATAL_FAILURE(StartAttachedService("KeeperB", keeper, otherDb));
    auto role = Role();
    ASSERT_TRUE(role->Refresh());
    LoadUntilKeeperAttached(*role);
    const auto other = Role(otherDb);
    ASSERT_NO_FATAL_FAILURE(WaitAttached(*other, "TovanKeeper"));
    TApplItem* item = role->ItemsByProcess("TovanKeeper.exe");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ServiceName, "KeeperA");

    EXPECT_TRUE(role->ProcessTerminate());
    EXPECT_EQ(T_Service::ServiceByName("KeeperA").State, S::ssStopped);
    EXPECT_EQ(T_Service::ServiceByName("KeeperB").State, S::ssRunning);
    EXPECT_EQ(ForeignAttachments(*other), 1);

    TParamScope param({}, layout_.executable);
    param->rDBWork = std::move(role);
    EXPECT_TRUE(param->ServicesAdd());
    EXPECT_EQ(param->StoppedServicesToStr(true), "Service=KeeperA " + T_Service::ServiceStateToStr(S::ssStopped) + "\r\n");
    EXPECT_TRUE(param->ServicesStart());
    EXPECT_EQ(T_Service::ServiceByName("KeeperA").State, S::ssRunning);
    EXPECT_EQ(T_Service::ServiceByName("KeeperB").State, S::ssRunning);
    EXPECT_TRUE(param->ServicesNotRunning().empty());
}

// A service whose program attaches only after the service passes is not
// stopped but ended by its process id at the forced end: that ends the
// service too. The journal learns of it as of a service stop, before the
// process is ended, and the service is started again at the run's end.
TEST_F(AttachedProgramsTest, AServiceEndedByItsProcessIdIsRecordedAsStoppedAndStartedAgain) {
    struct Journal : IRunControl {
        std::vector<std::string> records;
        bool Cancelled() const override { return false; }
        bool BeforeServiceStop(const std::string& service) override {
            records.push_back("service " + service);
            return true;
        }
        bool BeforeProgramEnd(uint32_t pid, const std::string&) override {
            records.push_back("program " + std::to_string(pid));
            return true;
        }
    } journal;
    const std::string other = Program("Other.exe"), late = Program("LateSync.exe");
    HelperProcess plain = Attached(other);
    ASSERT_TRUE(plain.WaitReady());
    auto role = Role();
    const auto watch = Role();
    ASSERT_TRUE(role->Refresh() && watch->Refresh());
    role->RunControl = &journal;
    // The service starts while the first pause of the disconnection passes goes on.
    role->Pause = [&](std::chrono::milliseconds ms) {
        if (pauses_.empty()) {
            StartAttachedService("LateSync", late, db_);
            WaitAttached(*watch, "LateSync");
        }
        pauses_.push_back(ms);
    };

    EXPECT_TRUE(role->ProcessTerminate());
    EXPECT_FALSE(AnyLineHas(Log(), "Остановка служб №"));
    TApplItem* item = nullptr;
    for (const auto& i : role->Items)
        if (i->REMOTE_PROCESS == late)
            item = i.get();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsService);
    EXPECT_EQ(item->ServiceName, "LateSync");
    EXPECT_TRUE(item->ServiceNeedOn);
    const auto service = std::find(journal.records.begin(), journal.records.end(), "service LateSync");
    const auto program =
        std::find(journal.records.begin(), journal.records.end(), "program " + std::to_string(item->REMOTE_PID));
    EXPECT_NE(service, journal.records.end());
    EXPECT_LT(service, program);
    EXPECT_EQ(T_Service::ServiceByName("LateSync").State, S::ssStopped);

    TParamScope param({}, layout_.executable);
    param->rDBWork = std::move(role);
    EXPECT_TRUE(param->ServicesAdd());
    EXPECT_TRUE(param->ServicesStart());
    EXPECT_EQ(T_Service::ServiceByName("LateSync").State, S::ssRunning);
}

// A client names its process as it likes. A name with characters that the
// connection's character set (the database's WIN1251) lacks drops no other:
// the names are read as their bytes, each program is listed by its own name,
// and the product's program is found and stopped.
TEST_F(AttachedProgramsTest, ANameOutsideTheConnectionsCharacterSetDropsNoProgram) {
    const std::string syncRecv = Program("SyncRecv.exe"), foreign = "/opt/tovan/同步 ☃/SyncRecv";
    HelperProcess sync = Attached(syncRecv), named = AttachedAs(foreign);
    ASSERT_TRUE(sync.WaitReady() && named.WaitReady());

    const auto role = Role();
    // The second load connects in the database's own character set, as a
    // run's role is connected.
    ASSERT_TRUE(role->Refresh());
    ASSERT_EQ(role->CharSet, "WIN1251");
    EXPECT_TRUE(role->Refresh());
    std::map<int, std::string> listed;
    for (const auto& item : role->Items)
        listed[static_cast<int>(item->REMOTE_PID)] = item->REMOTE_PROCESS;
    EXPECT_EQ(listed, (std::map<int, std::string>{{sync.pid(), syncRecv}, {named.pid(), foreign}}));
    EXPECT_FALSE(AnyLineHas(Log(), "Error: TDBSysInfo.LoadConnectedAppl"));

    // The other is disconnected on the server; its process is left alone, as
    // it is not the program it named.
    EXPECT_TRUE(role->ProcessTerminate());
    EXPECT_TRUE(sync.WaitExit(5s).has_value());
    EXPECT_TRUE(named.Running());
    EXPECT_EQ(ForeignAttachments(*role), 0);
}

// A name that is no UTF-8 at all makes the server refuse the whole list (its
// monitoring snapshot checks every name it holds), whatever the query. Then
// nobody can tell what is attached: the stop touches nothing, fails and says
// why, and never reports success; what was known before stays known.
TEST_F(AttachedProgramsTest, AListTheServerWillNotGiveFailsTheStop) {
    const std::string syncRecv = Program("SyncRecv.exe");
    HelperProcess sync = Attached(syncRecv);
    ASSERT_TRUE(sync.WaitReady());
    const auto terminating = Role(), disconnecting = Role();
    ASSERT_TRUE(terminating->Refresh() && disconnecting->Refresh());
    HelperProcess bad = AttachedAs("/opt/tovan/\xFF\xFE/SyncRecv");
    ASSERT_TRUE(bad.WaitReady());
    const struct {
        const char* op;
        TDBSysInfo* role;
        bool (TDBSysInfo::*stop)();
    } ops[] = {{"ProcessTerminate", terminating.get(), &TDBSysInfo::ProcessTerminate},
               {"ProcessDisconnect", disconnecting.get(), &TDBSysInfo::ProcessDisconnect}};
    for (const auto& c : ops) {
        SCOPED_TRACE(c.op);
        const size_t before = Log().size();

        EXPECT_FALSE((c.role->*c.stop)());
        const std::vector<std::string> all = Log(), log(all.begin() + static_cast<long>(before), all.end());
        const std::string reason = "Сервер не выдает список подключений к БД: одна из подключенных программ сообщила "
                                   "о себе сведения (например, имя процесса) не в кодировке UTF-8. Закройте ее вручную";
        EXPECT_TRUE(HasLine(log, "Error: TDBSysInfo.LoadConnectedAppl: " + reason));
        // The run's step tells it: the marks below are of the reading before.
        EXPECT_EQ(c.role->ApplListError, reason);
        EXPECT_TRUE(HasLine(log, "Error: TDBSysInfo." + std::string(c.op) +
                                     ": Ошибка при остановке служб и приложений БД \"Исходная\" " + db_ +
                                     ": не удалось прочитать список подключенных к базе приложений"));
        EXPECT_FALSE(AnyLineHas(log, "Успешная остановка"));
        ASSERT_EQ(c.role->Count(), 1);
        EXPECT_TRUE(c.role->Item(0)->IsActive);
        EXPECT_FALSE(c.role->AllProcessDisconnect);
    }
    EXPECT_TRUE(pauses_.empty());
    EXPECT_TRUE(sync.Running());
    EXPECT_TRUE(bad.Running());
}

} // namespace
