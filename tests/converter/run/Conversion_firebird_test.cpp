// The first steps of a run against a private Firebird 3 server run as a
// service of a temporary machine, on a copy of the fixture database.
#include "converter/run/InterruptedRun.h"
#include "converter/run/TDBConvertor.h"
#include "converter/run/TDBVerify.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/Process.h"
#include "framework/platform/ServiceManager.h"
#include "framework/steps/HeadlessMainThread.h"
#include "framework/system/T_RegWin.h"
#include "framework/system/T_Service.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/converter/run/RunFiles.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"
#include "tests/support/FixtureDatabase.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/InstalledFbService.h"
#include "tests/support/KitDownloadServer.h"
#include "tests/support/faultshim/FaultShim.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <linux/magic.h>
#include <optional>
#include <regex>
#include <stdexcept>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class ConversionTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // Whatever a step fetches comes from the loopback server of the built kits.
        kits_ = std::make_unique<KitDownloadServer>(root_.path());
        fb_ = std::make_unique<InstalledFbService>("Firebird_3_x64");
        CopyKit("firebird_3_client", Root() + "Tovan/Firebird");
        source_ = MakeFixtureDatabase(Root() + "data");
        fs::create_directories(fbkit::SystemFolder()); // as every machine has it
    }
    void TearDown() override {
        param_.reset();
        fb_.reset();
        kits_.reset();
        ConverterTest::TearDown();
    }

    // rcParam with the fixture as the last active database of the list.
    TParam& Start(std::vector<std::string> args = {}) {
        WriteList(Base("sklad", source_, "127.0.0.1/" + std::to_string(fb_->port()), "WasLast=\"1\""));
        TParam& p = MakeParam(std::move(args));
        p.rFirebirdList->InstallFirstPort = std::to_string(FreeTcpPort());
        for (const auto& item : p.rFirebirdList->Items)
            item->Pause = [](std::chrono::milliseconds) {};
        return p;
    }
    std::string Sibling(const std::string& suffix) const { return TParam::RoleFile(source_, suffix); }
    // The files of the source's folder whose names match the pattern.
    std::vector<std::string> DataFilesMatching(const std::string& pattern) const {
        std::vector<std::string> found;
        const std::regex name(pattern);
        for (const auto& entry : fs::directory_iterator(fs::path(source_).parent_path()))
            if (std::regex_match(entry.path().filename().string(), name))
                found.push_back(entry.path().string());
        return found;
    }

    // Step 1 of an optimisation, successful.
    void RunStepOne(TDBConvertor& c) {
        c.FBNumOld = c.FBNumNew = rcParam->rDBWork->FBNum();
        ASSERT_TRUE(c.CheckFirebirdVer()) << c.cMsg;
    }
    // Steps 1 to 6 of an optimisation, each of them successful: the run as
    // its final step finds it.
    void RunStepsOneToSix(TDBConvertor& c) {
        c.iStatus_id = TDBConvertor::kRunning;
        ASSERT_NO_FATAL_FAILURE(RunStepOne(c));
        for (bool (TDBConvertor::*step)() : {&TDBConvertor::DisconectRenameClone, &TDBConvertor::GFixValidate,
                                             &TDBConvertor::GFixMend, &TDBConvertor::MakeBackup,
                                             &TDBConvertor::DBVerify})
            ASSERT_TRUE((c.*step)()) << c.cMsg;
        c.iStatus_id = TDBConvertor::kFinished;
        rcParam->Disconnet();
    }

    // Steps 1 to 6 of a conversion to the relabelled 4, with the run's
    // journal begun: the run as its final step finds it.
    void RunConversionToTheFinalStep(std::unique_ptr<TDBConvertor>& convertor) {
        CopyKit("Firebird_4_x64", Root() + "opt/Firebird");
        TParam& p = Start({"FirebirdNum=4"});
        convertor = std::make_unique<TDBConvertor>(nullptr, nullptr, nullptr);
        TDBConvertor& c = *convertor;
        c.FBNumOld = p.rDBWork->FBNum();
        c.FBNumNew = p.rDBFix->FBNum();
        c.iStatus_id = TDBConvertor::kRunning;
        RunJournalRun run;
        run.pid = platform::CurrentProcessId();
        run.source = source_;
        run.renamed = Sibling("_");
        run.clone = Sibling("_clone");
        run.fresh = Sibling("_fix");
        run.bad = Sibling("_bad");
        run.fbNumOld = c.FBNumOld;
        run.fbNumNew = c.FBNumNew;
        run.portOld = std::to_string(fb_->port());
        std::string error;
        ASSERT_TRUE(c.Journal.Begin(run, error)) << error;
        ASSERT_TRUE(c.CheckFirebirdVer()) << c.cMsg;
        for (bool (TDBConvertor::*step)() : {&TDBConvertor::DisconectRenameClone, &TDBConvertor::GFixValidate,
                                             &TDBConvertor::GFixMend, &TDBConvertor::MakeBackup,
                                             &TDBConvertor::DBVerify})
            ASSERT_TRUE((c.*step)()) << c.cMsg;
        c.iStatus_id = TDBConvertor::kFinished;
        ASSERT_NE(c.rFBNew, nullptr);
    }
    int ServingPid() const {
        std::error_code ec;
        return platform::QueryServiceStatus_sys(fb_->serviceName(), ec).pid;
    }

    std::unique_ptr<KitDownloadServer> kits_;
    std::unique_ptr<InstalledFbService> fb_;
    std::string source_;
};

} // namespace

TEST_F(ConversionTest, StepsOneToFourLeaveTheRenamedSourceAndItsCopy) {
    TParam& p = Start();
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    ASSERT_TRUE(p.rDBWork->IsConnected());
    convertor.lIsReady = true;
    EXPECT_TRUE(convertor.CanDoConvert()) << convertor.cMsg;
    EXPECT_EQ(convertor.cMsg, "Доступна \"Оптимизация БД (B/R)\"");

    // As the run begins: the target is the source's version.
    convertor.FBNumOld = convertor.FBNumNew = p.rDBWork->FBNum();
    ASSERT_EQ(convertor.FBNumOld, 3);
    ASSERT_TRUE(convertor.CheckFirebirdVer()) << convertor.cMsg;
    EXPECT_EQ(convertor.cMsg, "Firebird соответствует требованиям");
    ASSERT_NE(convertor.rFBOld, nullptr);
    EXPECT_EQ(convertor.rFBOld->ServiceName, "FirebirdServerV3vok");
    EXPECT_EQ(convertor.rFBNew, nullptr);
    EXPECT_EQ(convertor.FBPortOld, std::to_string(fb_->port()));
    EXPECT_EQ(convertor.FBPortNew, convertor.FBPortOld);

    ASSERT_TRUE(convertor.DisconectRenameClone()) << convertor.cMsg;
    EXPECT_EQ(convertor.cMsg, "Переименован файл " + source_ + " в " + Sibling("_") + "\r\nФайл " + Sibling("_") +
                                  " скопирован в " + Sibling("_clone"));
    EXPECT_FALSE(fs::exists(source_));
    EXPECT_TRUE(ReadBytes(Sibling("_")) == ReadBytes(Sibling("_clone"))); // no dump of two databases
    EXPECT_EQ(p.rDBMain->DBFile, Sibling("_"));
    EXPECT_EQ(p.rDBExt->DBFile, Sibling("_"));
    EXPECT_EQ(p.rDBClone->DBFile, Sibling("_clone"));
    EXPECT_EQ(p.rDBFix->DBFile, Sibling("_fix"));
    EXPECT_EQ(p.rDBFix->Firebird, convertor.rFBOld);
    EXPECT_EQ(p.rDBClone->Firebird, p.rDBWork->Firebird);
    EXPECT_EQ(convertor.cFileBad, Sibling("_bad"));

    ASSERT_TRUE(convertor.GFixValidate()) << convertor.cMsg;
    EXPECT_EQ(convertor.cMsg, "GFIX:  Проверка успешно завершена");
    ASSERT_TRUE(convertor.GFixMend()) << convertor.cMsg;
    EXPECT_EQ(convertor.cMsg, "GFIX:  Исправление ошибок успешно завершено");
    EXPECT_TRUE(fs::exists(Sibling("_")));
    EXPECT_TRUE(fs::exists(Sibling("_clone")));
    EXPECT_FALSE(fs::exists(Sibling("_fix")));
    EXPECT_TRUE(Logged("Info: TDBIndexes.GFixMend: Finish"));
}

// The whole unattended run in this process: the steps in their order, the
// new database in place and the source kept under a time-stamped name.
TEST_F(ConversionTest, AnUnattendedRunTakesItsStepsInOrder) {
    TParam& p = Start();
    EXPECT_TRUE(TDBConvertor::RunDoDBConvert(std::chrono::milliseconds(20)));
    EXPECT_EQ(p.rDBFix->FBNum(), 3); // no target given: the source's version
    const std::string head = "Info: TDBConvertor.DoDBConvert: ";
    std::vector<std::string> steps;
    for (const std::string& m : LoggedStarting(head))
        if (m.size() > head.size() && m[head.size()] >= '1' && m[head.size()] <= '9')
            steps.push_back(m.substr(head.size()));
    EXPECT_EQ(steps, (std::vector<std::string>{"1. Проверка версии и установка Firebird",
                                                "2. Переименование БД, копирование БД", "3. GFIX:  Проверка",
                                                "4. GFIX:  Исправление ошибок", "5. Оптимизация БД (B/R)",
                                                "6. Сверка структуры БД \"Исходной\" и \"Новой\"",
                                                "7. Восстановление БД \"Исходная\""}));
    EXPECT_TRUE(LoggedStarting("Error: ").empty());
    EXPECT_TRUE(fs::exists(source_));
    for (const char* suffix : {"_", "_clone", "_fix", "_bad"})
        EXPECT_FALSE(fs::exists(Sibling(suffix))) << suffix;
    EXPECT_TRUE(p.rDBWork->IsConnected());
}

TEST_F(ConversionTest, ACopyWithDamagedPagesFailsTheValidation) {
    Start();
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunStepOne(convertor));
    ASSERT_TRUE(convertor.DisconectRenameClone()) << convertor.cMsg;
    convtest::CorruptDataPage(Sibling("_clone"));
    EXPECT_FALSE(convertor.GFixValidate());
    EXPECT_NE(convertor.cMsg.find("data page errors"), std::string::npos) << convertor.cMsg;
    EXPECT_EQ(LoggedStarting("Error: TDBIndexes.GFixValidate: Ошибка проверки БД ").size(), 1u);
    EXPECT_TRUE(fs::exists(Sibling("_"))); // the source itself is untouched
}

// A leftover new database that another process holds cannot be deleted: the
// step fails before the source is renamed.
TEST_F(ConversionTest, AHeldLeftoverFailsStepTwoBeforeTheRename) {
    Start();
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunStepOne(convertor));
    WriteBytes(Sibling("_fix"), "leftover");
    WriteBytes(Sibling("_bad"), "an older failure");
    HelperProcess holder = HelperProcess::Helper("flock", {Sibling("_fix")});
    ASSERT_TRUE(holder.WaitReady());
    EXPECT_FALSE(convertor.DisconectRenameClone());
    EXPECT_EQ(convertor.cMsg, "Ошибка удаления файла " + Sibling("_fix"));
    EXPECT_TRUE(Logged("Error: TDBConvertor.DisconectRenameClone: Ошибка удаления файла " + Sibling("_fix")));
    EXPECT_TRUE(fs::exists(source_));
    EXPECT_FALSE(fs::exists(Sibling("_")));
    EXPECT_TRUE(ReadBytes(Sibling("_bad")) == "an older failure"); // kept, as a failed new database always is
    EXPECT_TRUE(ReadBytes(Sibling("_fix")) == "leftover");
}

// What an earlier run left under the renamed name may be the only copy of
// an old database: step 2 keeps it under a time-stamped name of its own.
TEST_F(ConversionTest, AnOldDatabaseUnderTheRenamedNameIsKeptNotDeleted) {
    Start();
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunStepOne(convertor));
    WriteBytes(Sibling("_"), "the old database of an earlier run");
    ASSERT_TRUE(convertor.DisconectRenameClone()) << convertor.cMsg;
    const std::string stem = fs::path(source_).stem().string();
    const std::vector<std::string> kept = DataFilesMatching(stem + "__[0-9]{8}_[0-9]{6}\\.fdb");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept.front()), "the old database of an earlier run");
    EXPECT_TRUE(Logged("Info: TDBConvertor.DisconectRenameClone: Файл " + Sibling("_") + " переименован в " +
                       kept.front()));
    EXPECT_TRUE(convertor.cMsg.starts_with("Файл " + Sibling("_") + " переименован в " + kept.front() + "\r\n"))
        << convertor.cMsg;
    // The run itself went on: the source renamed and copied.
    EXPECT_FALSE(fs::exists(source_));
    EXPECT_TRUE(ReadBytes(Sibling("_")) == ReadBytes(Sibling("_clone")));
}

// A newer server is installed from its kit on the machine and moved to a
// free port; its gbak is there.
TEST_F(ConversionTest, ARisingVersionInstallsTheNewServerFromItsKit_Relabelled4) {
    CopyKit("Firebird_4_x64", Root() + "opt/Firebird");
    TParam& p = Start({"FirebirdNum=4"});
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    convertor.lIsReady = true;
    EXPECT_EQ(convertor.cOperName(), "Конвертация БД");
    convertor.FBNumOld = p.rDBWork->FBNum();
    convertor.FBNumNew = p.rDBFix->FBNum();
    ASSERT_EQ(convertor.FBNumNew, 4);
    const bool ok = convertor.CheckFirebirdVer();
    const TServiceRec installed = T_Service::ServiceByName("FirebirdServerV4vok");
    if (installed.Name == "FirebirdServerV4vok" && installed.State != TJclServiceState::ssStopped)
        T_Service::ServiceStop(installed.Name, 0, false, 10);
    ASSERT_TRUE(ok) << convertor.cMsg;
    ASSERT_NE(convertor.rFBNew, nullptr);
    EXPECT_EQ(convertor.rFBNew->ServiceName, "FirebirdServerV4vok");
    EXPECT_EQ(convertor.rFBNew->FirebirdVer, "4.0.11.33637");
    EXPECT_EQ(convertor.FBPortNew, convertor.rFBNew->FirebirdPort);
    EXPECT_NE(convertor.FBPortNew, "3050");
    EXPECT_NE(convertor.FBPortNew, convertor.FBPortOld);
    EXPECT_TRUE(fs::exists(convertor.rFBNew->FirebirdDir + fbkit::Program("gbak")));
    // The clients of the new version: the product's one fetched, the system-wide one from it.
    EXPECT_EQ(kits_->Hits("firebird_4_client.zip"), 1);
    EXPECT_TRUE(fs::exists(Root() + "Tovan/Firebird/firebird_4_client/" + fbkit::kClientLibrary));
    EXPECT_EQ(fbkit::FileVersionText(fbkit::SystemFolder() + fbkit::kClientLibrary), "4.0.11.33637");
}

// After step 1 has moved the new server (installed, not running) to a free
// port, another program takes that port: it takes connections and never
// answers. The restore, or the structure comparison's connection to the new
// database, would wait on it, so the step refuses and says why; the final
// step puts the source back. The stall limit only keeps the test from
// waiting long should the restore start.
struct TakenPortCase {
    const char* name;
    bool (TDBConvertor::*refusing)(); // the step that finds the port taken
    const char* what;                 // what it does not do, before the new database's file
    const char* after;
    bool firebird = false; // the port is taken by another Firebird server, not by a program that never answers
};

void PrintTo(const TakenPortCase& c, std::ostream* os) { *os << c.name << (c.firebird ? " by Firebird" : ""); }

class TakenNewPort : public ConversionTest, public testing::WithParamInterface<TakenPortCase> {};

TEST_P(TakenNewPort, TheStepSaysWhoIsOnThePortAndTheSourceGoesBack_Relabelled4) {
    CopyKit("Firebird_4_x64", Root() + "opt/Firebird");
    TParam& p = Start({"FirebirdNum=4"});
    TDBConvertor c(nullptr, nullptr, nullptr);
    c.FBNumOld = p.rDBWork->FBNum();
    c.FBNumNew = p.rDBFix->FBNum();
    c.BackupStallLimit = std::chrono::seconds(60);
    ASSERT_TRUE(c.CheckFirebirdVer()) << c.cMsg;
    ASSERT_NE(c.rFBNew, nullptr);
    const std::string sourceBytes = ReadBytes(source_);
    for (bool (TDBConvertor::*step)() : {&TDBConvertor::DisconectRenameClone, &TDBConvertor::GFixValidate,
                                         &TDBConvertor::GFixMend, &TDBConvertor::MakeBackup})
        if (step == GetParam().refusing)
            break;
        else
            ASSERT_TRUE((c.*step)()) << c.cMsg;
    ASSERT_EQ(T_Service::ServiceByName(c.rFBNew->ServiceName).State, TJclServiceState::ssStopped);
    // A server of another kit would serve the new database itself, not the new server.
    std::optional<HelperProcess> other;
    std::optional<FbInstance> otherServer;
    std::string who;
    if (GetParam().firebird) {
        otherServer.emplace(Root() + "other", "Firebird_3_x64", std::stoi(c.FBPortNew));
        who = "другой сервер Firebird: " + fs::canonical("/usr/sbin/firebird").string() + " (процесс " +
              std::to_string(otherServer->pid()) + ")";
    } else {
        other.emplace(HelperProcess::Helper("listen", {c.FBPortNew}));
        ASSERT_TRUE(other->WaitReady());
        who = "не сервер Firebird, а программа " + TestHelperPath() + " (процесс " + std::to_string(other->pid()) + ")";
    }

    EXPECT_FALSE((c.*GetParam().refusing)());

    const std::string refused =
        "На порту " + c.FBPortNew + " работает " + who + "\r\n" + GetParam().what + Sibling("_fix") + GetParam().after;
    EXPECT_EQ(c.cMsg, refused);
    EXPECT_TRUE(LoggedText("Error: TDBConvertor." + std::string(GetParam().name) + ": " + refused));
    EXPECT_TRUE(other ? other->Running() : otherServer->Running());
    other.reset();
    otherServer.reset();

    c.lError = true;
    c.iStatus_id = TDBConvertor::kFailed;
    c.DBWorkRevert();
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(source_)), "");
    EXPECT_FALSE(fs::exists(Sibling("_")));
}

INSTANTIATE_TEST_SUITE_P(Steps, TakenNewPort,
                         testing::Values(TakenPortCase{"MakeBackup", &TDBConvertor::MakeBackup,
                                                       "Восстановление БД ", " не начато"},
                                         TakenPortCase{"DBVerify", &TDBConvertor::DBVerify, "Подключение к БД ",
                                                       " не выполняется"},
                                         TakenPortCase{"MakeBackup", &TDBConvertor::MakeBackup,
                                                       "Восстановление БД ", " не начато", true}),
                         [](const testing::TestParamInfo<TakenPortCase>& info) {
                             return std::string(info.param.name) + (info.param.firebird ? "ByAnotherFirebirdServer" : "");
                         });

// A conversion whose steps all went well, but whose new server could not run
// on the old port after all (its program may no longer be run): the final
// step does not stop the source's server for it. The source goes back to
// that server, which serves on untouched, and the summary says why.
TEST_F(ConversionTest, ANewServerThatCannotRunLeavesTheServingOneAlone_Relabelled4) {
    const std::string sourceBytes = ReadBytes(source_);
    std::unique_ptr<TDBConvertor> convertor;
    ASSERT_NO_FATAL_FAILURE(RunConversionToTheFinalStep(convertor));
    TDBConvertor& c = *convertor;
    const std::string program = c.rFBNew->Executable();
    fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    const int serving = ServingPid();
    ASSERT_GT(serving, 0);

    EXPECT_FALSE(c.DBWorkRevert());

    EXPECT_EQ(ServingPid(), serving);
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(source_)), "");
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb_->kitDir() + "/firebird.conf")), std::to_string(fb_->port()));
    EXPECT_NE(T_Service::ServiceByName(fb_->serviceName()).StartType, TJclServiceStartType::sstDisabled);
    EXPECT_TRUE(c.IsRevert);
    EXPECT_EQ(c.cFileBak, "");
    EXPECT_FALSE(fs::exists(JournalFile()));
    const std::string summary = c.SummaryToStr();
    EXPECT_NE(summary.find(" не может быть запущена: " + program +
                           " (нет права на выполнение). Новая БД не ставится на место исходной, сервер исходной БД "
                           "не останавливается"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Исходная БД восстановлена из БД \"Переименованная\" в файл " + source_), std::string::npos)
        << summary;
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
}

// The swap could not give the new server the old port (its firebird.conf
// would not go on disk): the new database is in place, but nothing serves it
// on its port. A server running somewhere is no database served: the journal
// stays for the next start, and the summary says why.
TEST_F(ConversionTest, ASwapThatLeavesThePortUnservedKeepsTheJournal_Relabelled4) {
    std::unique_ptr<TDBConvertor> convertor;
    ASSERT_NO_FATAL_FAILURE(RunConversionToTheFinalStep(convertor));
    TDBConvertor& c = *convertor;
    {
        const FaultShim unwritten(Fault::FsyncFails, c.rFBNew->ConfFile());
        EXPECT_FALSE(c.DBWorkRevert());
    }
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(c.rFBNew->ConfFile())), c.FBPortNew);
    EXPECT_EQ(T_Service::ServiceByName(c.rFBNew->ServiceName).State, TJclServiceState::ssRunning);
    EXPECT_FALSE(c.IsRevert);
    EXPECT_TRUE(fs::exists(JournalFile()));
    const std::string summary = c.SummaryToStr();
    EXPECT_NE(summary.find("БД не обслуживается: на порту " + c.FBPortOld + " не работает сервер Firebird"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Журнал выполнения " + JournalFile() + " сохранен"), std::string::npos) << summary;
}

// The source's database list names the port of the newer server, which
// serves the source (a relabelled kit opens it): step 1 moves that server off
// it, and the run fails. The final step tests the source's connection only
// once the server is back on its port, so it says the source works.
TEST_F(ConversionTest, TheFinalStepTestsTheSourceOnceTheServersAreBack_Relabelled4) {
    InstalledFbService fb4("Firebird_4_x64");
    WriteList(Base("sklad", source_, "127.0.0.1/" + std::to_string(fb4.port()), "WasLast=\"1\""));
    TParam& p = MakeParam({"FirebirdNum=4"});
    p.rFirebirdList->InstallFirstPort = std::to_string(FreeTcpPort());
    TDBConvertor c(nullptr, nullptr, nullptr);
    ASSERT_TRUE(p.rDBWork->IsConnected());
    c.FBNumOld = p.rDBWork->FBNum();
    c.FBNumNew = p.rDBFix->FBNum();
    ASSERT_EQ(c.FBNumOld, 3);
    c.iStatus_id = TDBConvertor::kRunning;
    ASSERT_TRUE(c.CheckFirebirdVer()) << c.cMsg;
    ASSERT_NE(fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf")), std::to_string(fb4.port()));
    c.lError = true; // a later step failed
    c.iStatus_id = TDBConvertor::kFailed;

    c.DBWorkRevert();

    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf")), std::to_string(fb4.port()));
    EXPECT_TRUE(c.IsRevert);
    const std::string summary = c.SummaryToStr();
    EXPECT_EQ(summary.find("НЕ РАБОТАЕТ"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("НЕ ПРОШЛО ТЕСТОВОЕ ПОДКЛЮЧЕНИЕ"), std::string::npos) << summary;
}

// Steps 1 to 6 done, then a file that the final step must move is held by
// another process: nothing is overwritten, the step fails, and the summary says where each
// database is.
struct HeldCase {
    const char* name;
    const char* held; // the suffix of the held file
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldFileTest : public ConversionTest, public testing::WithParamInterface<HeldCase> {};

TEST_P(HeldFileTest, TheFinalStepMovesNothingOverAHeldFile) {
    Start();
    TDBConvertor c(nullptr, nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunStepsOneToSix(c));
    const std::string held = Sibling(GetParam().held);
    const std::string heldBytes = ReadBytes(held);
    const std::string sourceBytes = ReadBytes(Sibling("_"));
    std::string holderNamed;
    {
        HelperProcess holder = HelperProcess::Helper("flock", {held});
        ASSERT_TRUE(holder.WaitReady());
        holderNamed = ": файл открыт другой программой: " + TestHelperPath() + " (процесс " +
                      std::to_string(holder.pid()) + ")";
        EXPECT_FALSE(c.DBWorkRevert()) << "a run that did not end as it should is never a success";
    }
    EXPECT_TRUE(c.IsRevert);
    EXPECT_TRUE(ReadBytes(held) == heldBytes);
    const std::string refused = "Ошибка переименования файла " + held + " в " +
                                (std::string(GetParam().held) == "_" ? c.cFileBak : source_) + holderNamed;
    const std::string head = "\r\n" + std::string(86, '*') + "\r\n***  Summary\r\n" + std::string(86, '.') + "\r\n" +
                             "Оптимизация БД (B/R) завершена с ошибкой\r\n" + refused + "\r\n";
    const std::string tail = "Все остановленные службы запущены\r\n" + std::string(86, '*');
    if (std::string(GetParam().held) == "_") {
        // The new database took the source's place; the old one keeps its renamed name.
        EXPECT_FALSE(DatabasePagesDiffer(sourceBytes, ReadBytes(source_)).empty());
        EXPECT_TRUE(Logged("Warning: TDBConvertor.DBWorkRevert: " + refused));
        EXPECT_FALSE(fs::exists(c.cFileBak));
        EXPECT_EQ(c.SummaryToStr(), head + "Исходная БД заменена на новую и сохранена в файле " + source_ + "\r\n" +
                                        "Сама исходная БД осталась в файле " + held + ", переименовать ее в " +
                                        c.cFileBak + " не удалось\r\n" + tail);
    } else {
        // The new database could not take the place: the source went back.
        EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(source_)), "");
        EXPECT_TRUE(Logged("Error: TDBConvertor.DBWorkRevert: " + refused));
        EXPECT_TRUE(Logged("Warning: TDBConvertor.DBWorkRevert: Ошибка переименования файла " + held + " в " +
                           Sibling("_bad") + holderNamed));
        EXPECT_EQ(c.cFileBak, "");
        EXPECT_EQ(c.SummaryToStr(),
                  head + "Исходная БД восстановлена из БД \"Переименованная\" в файл " + source_ + "\r\n" +
                      "Сама новая БД в рабочем состоянии, но не переименование в исзодную не получилось, сохранена в "
                      "файле " +
                      held + " для дальнейшего исследования\r\n" + tail);
    }
    EXPECT_FALSE(fs::exists(Sibling("_clone")));
}

INSTANTIATE_TEST_SUITE_P(Held, HeldFileTest,
                         testing::Values(HeldCase{"TheRenamedSource", "_"}, HeldCase{"TheNewDatabase", "_fix"}),
                         [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// A role whose loading raises, as an error of its character set query does.
class RaisingRole : public TDBSysInfo {
public:
    using TDBSysInfo::TDBSysInfo;
    bool LoadDBSysInf() override { throw std::runtime_error("the query failed"); }
};

// The new database is in place when loading it raises: the source still goes
// to its kept name, the stopped services are started again, and the summary
// tells where each database is.
TEST_F(ConversionTest, ARaisingLoadOfTheNewDatabaseInPlaceEndsTheFinalStepAllTheSame) {
    TParam& p = Start();
    TDBConvertor c(nullptr, nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunStepsOneToSix(c));
    const std::string sourceBytes = ReadBytes(Sibling("_"));
    const TDBSysInfo& w = *p.rDBWork;
    p.rDBWork = std::make_unique<RaisingRole>(w.Caption, w.Host, w.Port, w.CharSet, w.UserName, w.Password,
                                              w.FBVerNum, w.DBFile, nullptr, p.rFirebirdList.get());

    EXPECT_FALSE(c.DBWorkRevert());
    EXPECT_FALSE(c.IsRevert);
    EXPECT_TRUE(c.IsServicesStart);
    EXPECT_TRUE(Logged("Error: TDBConvertor.DBWorkRevert: the query failed"));
    EXPECT_FALSE(DatabasePagesDiffer(sourceBytes, ReadBytes(source_)).empty()); // the new one
    ASSERT_NE(c.cFileBak, "");
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(c.cFileBak)), "");
    EXPECT_FALSE(fs::exists(Sibling("_")));
    EXPECT_EQ(c.SummaryToStr(), "\r\n" + std::string(86, '*') + "\r\n***  Summary\r\n" + std::string(86, '.') +
                                    "\r\nБАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\n" +
                                    "Оптимизация БД (B/R) завершена с ошибкой" + c.cError + "\r\n" +
                                    "Исходная БД заменена на новую и сохранена в файле " + source_ +
                                    ", ОДНАКО НЕ ПРОШЛО ТЕСТОВОЕ ПОДКЛЮЧЕНИЕ \r\n" +
                                    "Сама исходная БД сохранена в файле " + c.cFileBak + "\r\n" +
                                    "Все остановленные службы запущены\r\n" + std::string(86, '*'));
}

// The structure comparison, on the reference and the new database directly.
class StructureTest : public ConversionTest {
protected:
    TDBVerify& Compare(const std::string& reference, const std::string& fresh) {
        TParam& p = Start();
        for (TDBSysInfo* role : {p.rDBExt.get(), p.rDBFix.get()})
            role->Port = std::to_string(fb_->port());
        p.rDBExt->DBFile = reference;
        p.rDBFix->DBFile = fresh;
        verify_ = std::make_unique<TDBVerify>(nullptr, nullptr);
        verify_->DBVerify();
        p.Disconnet();
        return *verify_;
    }
    std::vector<std::string> Finished() const { return LoggedStarting("Info: TDBVerify.CompareCount"); }
    std::unique_ptr<TDBVerify> verify_;
};

TEST_F(StructureTest, EqualDatabasesPassAndTheApplicationsLogDoesNotCount) {
    const std::string fresh = MakeFixtureDatabase(Root() + "new");
    fb_->Isql("DROP TABLE DBA_LOG;\nDROP SEQUENCE GEN_DBA_LOG_ID;\nCOMMIT;\n", fresh);
    TDBVerify& v = Compare(source_, fresh);
    EXPECT_FALSE(v.lError) << v.cError;
    EXPECT_EQ(v.cError, "");
    EXPECT_TRUE(v.IsDone);
    EXPECT_EQ(v.iStepNum, 12);
    const FixtureCounts& c = kFixtureCounts;
    const std::array<int, TDBVerify::kKinds> counts{c.domains,    c.tables,     c.views, c.procedures, c.triggers,
                                                    c.generators, c.exceptions, c.udfs,  c.roles,      c.indices};
    EXPECT_EQ(v.iDbMainCount, counts);
    EXPECT_EQ(v.iDBFixCount, counts);
    EXPECT_TRUE(Logged("Info: TDBVerify.DBVerify: 3. Сравнение количества доменов"));
    EXPECT_TRUE(Logged("Info: TDBVerify.DBVerify: 12. Сравнение количества индексов"));
    EXPECT_TRUE(Logged("Info: TDBVerify.CompareCountDomains: iDbMainCountDomains=5"));
}

TEST_F(StructureTest, ADomainAndARoleFewerAreReportedAfterAllTenComparisons) {
    fb_->Isql("CREATE DOMAIN D_EXTRA AS INTEGER;\nCREATE ROLE R_EXTRA;\nCOMMIT;\n", source_);
    const std::string fresh = MakeFixtureDatabase(Root() + "new");
    TDBVerify& v = Compare(source_, fresh);
    EXPECT_TRUE(v.lError);
    const FixtureCounts& c = kFixtureCounts;
    EXPECT_EQ(v.cError, "\r\nОшибка: Не совпадает количество доменов: БД \"Исходная\": " +
                            std::to_string(c.domains + 1) + ", БД \"Новая\": " + std::to_string(c.domains) +
                            " доменов" + "\r\nОшибка: Не совпадает количество ролей: БД \"Исходная\": " +
                            std::to_string(c.roles + 1) + ", БД \"Новая\": " + std::to_string(c.roles) + " ролей\r\n");
    EXPECT_EQ(v.iStepNum, 12);
    int finished = 0;
    for (const std::string& m : Finished())
        finished += m.ends_with(": Finish") ? 1 : 0;
    EXPECT_EQ(finished, 10);
    EXPECT_TRUE(Logged("Error: TDBVerify.DBVerify: 3. Сравнение количества доменов"));
    EXPECT_TRUE(Logged("Error: TDBVerify.DBVerify: 11. Сравнение количества ролей"));
    EXPECT_FALSE(Logged("Error: TDBVerify.DBVerify: 4. Сравнение количества таблиц"));
}

// A trigger of the database itself (no table) lost by the new database counts.
TEST_F(StructureTest, ADatabaseTriggerFewerIsReported) {
    fb_->Isql("SET TERM ^;\nCREATE TRIGGER T_ON_CONNECT ACTIVE ON CONNECT AS BEGIN END^\nSET TERM ;^\nCOMMIT;\n",
              source_);
    const std::string fresh = MakeFixtureDatabase(Root() + "new");
    TDBVerify& v = Compare(source_, fresh);
    EXPECT_TRUE(v.lError);
    const int triggers = kFixtureCounts.triggers;
    EXPECT_EQ(v.cError, "\r\nОшибка: Не совпадает количество триггеров: БД \"Исходная\": " +
                            std::to_string(triggers + 1) + ", БД \"Новая\": " + std::to_string(triggers) +
                            " триггеров\r\n");
}

TEST_F(StructureTest, AReferenceThatDoesNotConnectRunsNoComparison) {
    TParam& p = Start();
    p.rDBExt->DBFile = source_;
    p.rDBExt->Port = "1"; // nothing listens there
    p.rDBFix->DBFile = source_;
    p.rDBFix->Port = std::to_string(fb_->port());
    TDBVerify v(nullptr, nullptr);
    v.DBVerify();
    EXPECT_TRUE(v.lError);
    EXPECT_TRUE(v.IsDone);
    EXPECT_EQ(v.iStepNum, 2);
    EXPECT_TRUE(Logged("Error: TDBVerify.DBVerify: 1. Подключениe к БД \"Эталонная\""));
    EXPECT_TRUE(Finished().empty());
}

// The journal of the final step on a disk that fills up, and what the run
// says of it.
namespace {

// A stand-in for a disk that fills up at a chosen write of the journal (a
// fake: a real disk cannot be filled between two given writes of a run). It
// also lets a test see each text before it is written.
class JournalDiskFake {
public:
    int writes = 0;
    int fullFrom = std::numeric_limits<int>::max(); // the first write that finds the disk full
    std::function<void(const std::string& text)> onWrite;

    RunJournalWriter Writer() {
        return [this](const std::string& file, const std::string& text, std::error_code& ec) {
            if (onWrite)
                onWrite(text);
            if (++writes >= fullFrom) {
                ec = std::make_error_code(std::errc::no_space_on_device);
                return platform::Replaced::No;
            }
            return platform::ReplaceFileContent(file, text, 0600, ec);
        };
    }
};

// Pages of the file not yet on disk (dirty or being written back), through
// cachestat(2); nullopt where the kernel has no such call (before 6.5).
std::optional<uint64_t> UnwrittenPages(const std::string& file) {
    struct Range {
        uint64_t off, len;
    } range{0, 0};
    struct Stat {
        uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    constexpr long kCachestat = 451;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const long rc = ::syscall(kCachestat, fd, &range, &stat, 0);
    ::close(fd);
    if (rc != 0)
        return std::nullopt;
    return stat.dirty + stat.writeback;
}

class JournalOfTheRunTest : public ConversionTest {
protected:
    void TearDown() override {
        convertor_.reset();
        ConversionTest::TearDown();
    }
    // The journal as the run begins it, written through the fake disk.
    void BeginJournal(TDBConvertor& c) {
        c.Journal.WriteThrough(disk_.Writer());
        RunJournalRun run;
        run.pid = platform::CurrentProcessId();
        run.source = source_;
        run.renamed = Sibling("_");
        run.clone = Sibling("_clone");
        run.fresh = Sibling("_fix");
        run.bad = Sibling("_bad");
        run.fbNumOld = run.fbNumNew = 3;
        run.portOld = std::to_string(fb_->port());
        std::string error;
        ASSERT_TRUE(c.Journal.Begin(run, error)) << error;
    }
    // The whole run in this process, on this thread as an unattended run
    // waits for it; True when it finished without error.
    bool RunWhole(TDBConvertor& c, HeadlessMainThread& mainThread) {
        c.InProcess = true;
        c.lIsReady = true;
        c.DoDBConvert();
        mainThread.PumpUntil([&] { return !c.InProcess.load(); }, std::chrono::milliseconds(20));
        c.JoinWorker();
        return c.iStatus_id == TDBConvertor::kFinished && !c.lError;
    }
    // Steps 1 to 6 of an optimisation with the journal on the fake disk: the
    // run as its final step finds it; the source's bytes kept.
    void RunToTheFinalStep() {
        Start();
        convertor_ = std::make_unique<TDBConvertor>(nullptr, nullptr, nullptr);
        ASSERT_NO_FATAL_FAILURE(BeginJournal(*convertor_));
        ASSERT_NO_FATAL_FAILURE(RunStepsOneToSix(*convertor_));
        sourceBytes_ = ReadBytes(Sibling("_"));
    }
    // Reads the programs attached to the role until the program is among
    // them (it attaches on its own time); False when it never was.
    static bool LoadUntilAttached(TDBSysInfo& role, const std::string& program) {
        for (int i = 0; i < 100 && role.ItemsByProcess(program) == nullptr; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            role.LoadConnectedAppl();
        }
        return role.ItemsByProcess(program) != nullptr;
    }
    std::string Stamped(const std::string& suffix) const {
        return fs::path(source_).stem().string() + suffix + "_[0-9]{8}_[0-9]{6}\\.fdb";
    }

    JournalDiskFake disk_;
    std::unique_ptr<TDBConvertor> convertor_;
    std::string sourceBytes_;
};

// The placing was refused and the journal could not say so: nothing goes
// back until it can, so that no start ever takes the source for the new
// database. The next start puts the source back.
TEST_F(JournalOfTheRunTest, NothingMovesBackBeforeTheUndoIsOnDisk) {
    ASSERT_NO_FATAL_FAILURE(RunToTheFinalStep());
    TDBConvertor& c = *convertor_;
    const std::string& sourceBytes = sourceBytes_;
    disk_.fullFrom = disk_.writes + 2; // the placing is recorded, its undo is not
    {
        HelperProcess holder = HelperProcess::Helper("flock", {Sibling("_fix")});
        ASSERT_TRUE(holder.WaitReady());
        EXPECT_FALSE(c.DBWorkRevert());
    }
    EXPECT_FALSE(fs::exists(source_));
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(Sibling("_"))), "");
    EXPECT_TRUE(fs::exists(Sibling("_fix")));
    const std::string lost = "Ошибка записи журнала выполнения " + JournalFile() +
                             ": нет места на диске: исходная БД не возвращается на место до следующего запуска "
                             "программы";
    EXPECT_TRUE(Logged("Error: TDBConvertor.DBWorkRevert: " + lost));
    EXPECT_NE(c.cError.find("\r\n" + lost + "\r\n"), std::string::npos) << c.cError;
    const std::string summary = c.SummaryToStr();
    EXPECT_NE(summary.find("БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\n"), std::string::npos) << summary;
    ASSERT_TRUE(fs::exists(JournalFile()));

    const std::string completed = InterruptedRun::CompleteAtStart(JournalFile()).summary;
    EXPECT_NE(completed.find("Исходная БД восстановлена из БД \"Переименованная\" в файл " + source_), std::string::npos)
        << completed;
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(source_)), "");
    EXPECT_TRUE(fs::exists(Sibling("_bad")));
    EXPECT_FALSE(fs::exists(JournalFile()));
}

// A run that failed after the rename, while a program holds the renamed
// source (attached in the gap): the final step puts the name back all the
// same, as it only restores it.
TEST_F(JournalOfTheRunTest, TheSourcesNameGoesBackWhoeverHoldsIt) {
    ASSERT_NO_FATAL_FAILURE(RunToTheFinalStep());
    TDBConvertor& c = *convertor_;
    c.lError = true;
    c.iStatus_id = TDBConvertor::kFailed;
    {
        HelperProcess holder = HelperProcess::Helper("flock", {Sibling("_")});
        ASSERT_TRUE(holder.WaitReady());
        c.DBWorkRevert();
    }
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes_, ReadBytes(source_)), "");
    EXPECT_FALSE(fs::exists(Sibling("_")));
}

// The replaced source goes to its time-stamped name only once the journal
// has that rename: otherwise it keeps its renamed name, and the summary says
// so and why.
TEST_F(JournalOfTheRunTest, TheReplacedSourceIsRenamedOnlyOnceRecorded) {
    ASSERT_NO_FATAL_FAILURE(RunToTheFinalStep());
    TDBConvertor& c = *convertor_;
    const std::string& sourceBytes = sourceBytes_;
    disk_.fullFrom = disk_.writes + 2; // the placing is recorded, the rename is not

    EXPECT_FALSE(c.DBWorkRevert());

    EXPECT_TRUE(c.IsRevert);
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(Sibling("_"))), "");
    ASSERT_NE(c.cFileBak, "");
    EXPECT_FALSE(fs::exists(c.cFileBak));
    const std::string refused = "Ошибка записи журнала выполнения " + JournalFile() + ": нет места на диске: файл " +
                                Sibling("_") + " не переименован в " + c.cFileBak;
    EXPECT_TRUE(Logged("Warning: TDBConvertor.DBWorkRevert: " + refused));
    const std::string summary = c.SummaryToStr();
    EXPECT_NE(summary.find("Оптимизация БД (B/R) завершена с ошибкой\r\n" + refused + "\r\n"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Сама исходная БД осталась в файле " + Sibling("_") + ", переименовать ее в " + c.cFileBak +
                           " не удалось\r\n"),
              std::string::npos)
        << summary;
    EXPECT_FALSE(fs::exists(JournalFile())); // the new database is in place
}

// When the journal records the placing, the new database is on disk: a
// power failure after it cannot leave a database in place that lacks pages.
TEST_F(JournalOfTheRunTest, TheNewDatabaseIsOnDiskBeforeThePlacingIsRecorded) {
    ASSERT_NO_FATAL_FAILURE(RunToTheFinalStep());
    TDBConvertor& c = *convertor_;
    struct statfs fsInfo {};
    ASSERT_EQ(::statfs(Sibling("_fix").c_str(), &fsInfo), 0);
    if (fsInfo.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << "a file system in memory writes nothing back";
    // One page of the new database written again as it is: not on disk yet.
    const std::string head = ReadBytes(Sibling("_fix")).substr(0, 4096);
    {
        const int fd = ::open(Sibling("_fix").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        ::close(fd);
    }
    const std::optional<uint64_t> before = UnwrittenPages(Sibling("_fix"));
    if (!before)
        GTEST_SKIP() << "the kernel has no cachestat";
    if (*before == 0)
        GTEST_SKIP() << "the kernel wrote the page back at once: nothing left to flush";
    std::optional<uint64_t> atPlacing;
    disk_.onWrite = [&](const std::string& text) {
        if (!atPlacing && text.find("\"" + std::string(RunJournal::kPlace) + "\"") != std::string::npos)
            atPlacing = UnwrittenPages(Sibling("_fix"));
    };

    EXPECT_TRUE(c.DBWorkRevert());

    ASSERT_TRUE(atPlacing.has_value());
    EXPECT_EQ(*atPlacing, 0u);
}

// A signal that comes while the final step runs does not cut it short, and
// the summary says that it came.
TEST_F(JournalOfTheRunTest, ASignalDuringTheFinalStepIsHeldOffAndReported) {
    Start();
    HeadlessMainThread mainThread;
    TDBConvertor c(nullptr, nullptr, &mainThread);
    c.Journal.WriteThrough(disk_.Writer());
    disk_.onWrite = [&](const std::string& text) {
        if (text.find("\"" + std::string(RunJournal::kPlace) + "\"") != std::string::npos)
            c.Cancel(SIGTERM);
    };

    EXPECT_TRUE(RunWhole(c, mainThread));

    EXPECT_EQ(c.CancelSignal(), 0);
    EXPECT_EQ(c.HeldSignal(), SIGTERM);
    EXPECT_NE(c.cMsg.find("Оптимизация БД (B/R) успешно завершена\r\n"), std::string::npos) << c.cMsg;
    EXPECT_NE(c.cMsg.find("Сигнал SIGTERM получен во время восстановления БД и отложен до его завершения\r\n"),
              std::string::npos)
        << c.cMsg;
}

// Another run in the same second (or the administrator) took the kept name:
// the source goes to the next free one, nothing is replaced, and the summary
// names the file that holds it.
TEST_F(JournalOfTheRunTest, TheReplacedSourceTakesAFreeKeptName) {
    ASSERT_NO_FATAL_FAILURE(RunToTheFinalStep());
    TDBConvertor& c = *convertor_;
    // Every second's name the step may take, for some seconds on.
    std::vector<std::string> taken;
    const auto now = std::chrono::system_clock::now();
    for (int second = 0; second < 30; ++second) {
        const std::time_t t = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(second));
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S", std::localtime(&t));
        taken.push_back(Sibling(stamp));
        WriteBytes(taken.back(), "another run's");
    }

    EXPECT_TRUE(c.DBWorkRevert());

    EXPECT_TRUE(std::regex_match(fs::path(c.cFileBak).filename().string(), std::regex(fs::path(source_).stem().string() + "_[0-9]{8}_[0-9]{6}_2\\.fdb")))
        << c.cFileBak;
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes_, ReadBytes(c.cFileBak)), "");
    for (const std::string& file : taken)
        EXPECT_EQ(ReadBytes(file), "another run's") << file;
    const std::string summary = c.SummaryToStr();
    EXPECT_NE(summary.find("Оптимизация БД (B/R) успешно завершена\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Сама исходная БД сохранена в файле " + c.cFileBak + "\r\n"), std::string::npos) << summary;
    EXPECT_FALSE(fs::exists(Sibling("_")));
}

// The source's server was stopped by someone else while the run worked, and
// the run failed for it: the final step as it finds the server then.
class StoppedServerTest : public JournalOfTheRunTest {
protected:
    // Steps 1 to 6, the server stopped (and disabled), then the final step of
    // a run that failed; what DBWorkRevert answered.
    bool RevertWithTheServerStopped(bool disable) {
        RunToTheFinalStep();
        const std::string service = fb_->serviceName();
        fb_->Stop();
        if (disable)
            T_Service::ServiceStartTypeSet(service, TJclServiceStartType::sstDisabled);
        convertor_->lError = true; // step 6 could not reach the source
        convertor_->iStatus_id = TDBConvertor::kFailed;
        return convertor_->DBWorkRevert();
    }
    std::string Named() const {
        return "Служба Firebird " + T_Service::ServiceByName(fb_->serviceName()).DisplayName;
    }
};

// The source goes back to its server, started again.
TEST_F(StoppedServerTest, TheSourceGoesBackToItsServerStartedAgain) {
    EXPECT_TRUE(RevertWithTheServerStopped(false));
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes_, ReadBytes(source_)), "");
    EXPECT_EQ(T_Service::ServiceByName(fb_->serviceName()).State, TJclServiceState::ssRunning);
    EXPECT_TRUE(convertor_->IsRevert);
    EXPECT_FALSE(fs::exists(JournalFile()));
    const std::string summary = convertor_->SummaryToStr();
    EXPECT_NE(summary.find(Named() + " была остановлена во время операции и запущена снова\r\n"), std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("НЕ РАБОТАЕТ"), std::string::npos) << summary;
}

// One disabled meanwhile is not started: the journal stays until a start
// finds the database served. That start changes no server while it is
// disabled, and finishes the run once it is enabled.
TEST_F(StoppedServerTest, ADisabledServerKeepsTheJournalUntilItServes) {
    EXPECT_FALSE(RevertWithTheServerStopped(true));
    const std::string service = fb_->serviceName();
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes_, ReadBytes(source_)), "");
    EXPECT_NE(T_Service::ServiceByName(service).State, TJclServiceState::ssRunning);
    const std::string summary = convertor_->SummaryToStr();
    EXPECT_NE(summary.find(Named() + " НЕ ЗАПУЩЕНА: она остановлена и отключена\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("БД не обслуживается: на порту " + std::to_string(fb_->port()) +
                           " не работает сервер Firebird: служба " + T_Service::ServiceByName(service).DisplayName +
                           " не запущена. Журнал выполнения " + JournalFile() + " сохранен"),
              std::string::npos)
        << summary;
    ASSERT_TRUE(fs::exists(JournalFile()));

    std::string completed = InterruptedRun::CompleteAtStart(JournalFile()).summary;
    EXPECT_NE(completed.find("Службы серверов Firebird оставлены как есть: БД на порту " +
                             std::to_string(fb_->port()) + " должна обслуживать служба " +
                             T_Service::ServiceByName(service).DisplayName + ", а она не может быть запущена\r\n"),
              std::string::npos)
        << completed;
    EXPECT_TRUE(fs::exists(JournalFile()));
    EXPECT_EQ(T_Service::ServiceByName(service).StartType, TJclServiceStartType::sstDisabled);

    ASSERT_TRUE(T_Service::ServiceStartTypeSet(service, TJclServiceStartType::sstAuto));
    completed = InterruptedRun::CompleteAtStart(JournalFile()).summary;
    EXPECT_NE(completed.find("отменена при запуске программы: исходная БД на месте\r\n"), std::string::npos) << completed;
    EXPECT_EQ(T_Service::ServiceByName(service).State, TJclServiceState::ssRunning);
    EXPECT_FALSE(fs::exists(JournalFile()));
}

// A journal of an earlier run keeps a new run from starting: its pre-checks
// refuse it, saying where the database is and what to do (not that a write
// failed), and nothing is moved or put back.
TEST_F(JournalOfTheRunTest, ARunRefusedBeforeItChangedAnythingSaysWhyAndMovesNothing) {
    Start();
    RunJournalData left;
    left.run.pid = 999999;
    left.run.source = source_;
    left.run.renamed = Sibling("_");
    WriteBytes(JournalFile(), RunJournal::ToText(left));
    const std::string journalBytes = ReadBytes(JournalFile());
    HeadlessMainThread mainThread;
    TDBConvertor c(nullptr, nullptr, &mainThread);

    EXPECT_FALSE(RunWhole(c, mainThread));

    const std::string found = "Найден журнал незавершенной операции " + JournalFile() +
                              ", новая операция не начинается\r\nФайл БД " + source_ +
                              " на месте\r\nПерезапустите программу: при запуске она завершит незавершенную операцию";
    EXPECT_EQ(c.cMsg, "Оптимизация БД (B/R) недоступна. \r\n" + found + " \r\n");
    EXPECT_EQ(c.iStatus_id, TDBConvertor::kCreated);
    EXPECT_TRUE(LoggedStarting("Info: TDBConvertor.DoDBConvert: 1.").empty());
    EXPECT_TRUE(LoggedStarting("Error: TDBConvertor.DBWorkRevert").empty());
    EXPECT_TRUE(LoggedStarting("Warning: TDBConvertor.DBWorkRevert").empty());
    EXPECT_TRUE(ReadBytes(JournalFile()) == journalBytes);
}

// The journal could not take the stop of the product's service: the summary
// names the journal, not the service, and nothing is stopped or renamed.
TEST_F(JournalOfTheRunTest, AStopTheJournalCouldNotTakeNamesTheJournal) {
    Start();
    const std::string keeper = Root() + "Tovan/TovanKeeper.exe";
    fs::copy_file(TestHelperPath(), keeper);
    ASSERT_TRUE(T_Service::ServiceInstall("TovanKeeper", "Tovan Keeper", "", "LocalSystem",
                                          "\"" + keeper + "\" attach 127.0.0.1 " + std::to_string(fb_->port()) +
                                              " \"" + source_ + "\" \"" + Root() +
                                              "Tovan/Firebird/firebird_3_client/libfbclient.so\""));
    struct StopAtEnd {
        ~StopAtEnd() { T_Service::ServiceStop("TovanKeeper", 0, false, 20); }
    } stopAtEnd;
    ASSERT_EQ(T_Service::ServiceStart("TovanKeeper", 10).State, TJclServiceState::ssRunning);
    HeadlessMainThread mainThread;
    TDBConvertor c(nullptr, nullptr, &mainThread);
    TDBSysInfo& work = *rcParam->rDBWork;
    ASSERT_TRUE(LoadUntilAttached(work, "TovanKeeper.exe"));
    c.Journal.WriteThrough(disk_.Writer());
    disk_.fullFrom = 2; // the journal begins; the optimisation's first step records nothing

    EXPECT_FALSE(RunWhole(c, mainThread));

    EXPECT_NE(c.cMsg.find("Ошибка на шаге 2. Переименование БД, копирование БД\r\nОшибка записи журнала выполнения " +
                          JournalFile() + ": нет места на диске\r\nСлужбы и приложения БД \"" + work.Caption +
                          "\" не остановлены: их остановка не записана в журнал выполнения\r\n"),
              std::string::npos)
        << c.cMsg;
    EXPECT_EQ(c.cMsg.find("Ошибка отключения приложений"), std::string::npos) << c.cMsg;
    EXPECT_NE(c.cMsg.find("Исходная БД не перемещалась, она в файле " + source_ + "\r\n"), std::string::npos)
        << c.cMsg;
    EXPECT_EQ(T_Service::ServiceByName("TovanKeeper").State, TJclServiceState::ssRunning);
    EXPECT_TRUE(fs::exists(source_));
}

// A program attaches under a name that is no UTF-8 after the list of
// attached programs was read: the server gives no list any more. The summary
// gives that reason, not the list read before, which would read as the
// programs attached now; nothing is stopped or renamed.
TEST_F(JournalOfTheRunTest, AListTheServerWillNotGiveIsTheReasonOfStepTwo) {
    const std::string client = Root() + "Tovan/Firebird/firebird_3_client/libfbclient.so";
    const std::string port = std::to_string(fb_->port());
    const std::string syncRecv = Root() + "Tovan/SyncRecv.exe";
    fs::copy_file(TestHelperPath(), syncRecv);
    HelperProcess sync({syncRecv, "attach", "127.0.0.1", port, source_, client});
    ASSERT_TRUE(sync.WaitReady());
    Start();
    HeadlessMainThread mainThread;
    TDBConvertor c(nullptr, nullptr, &mainThread);
    TDBSysInfo& work = *rcParam->rDBWork;
    ASSERT_TRUE(LoadUntilAttached(work, "SyncRecv.exe"));
    HelperProcess bad({TestHelperPath(), "attach", "127.0.0.1", port, source_, client, "/opt/tovan/\xFF\xFE/Other"});
    ASSERT_TRUE(bad.WaitReady());

    EXPECT_FALSE(RunWhole(c, mainThread));

    EXPECT_NE(c.cMsg.find("Ошибка на шаге 2. Переименование БД, копирование БД\r\nОшибка отключения приложений от БД "
                          "\"Исходная\"\r\nСервер не выдает список подключений к БД: одна из подключенных программ "
                          "сообщила о себе сведения (например, имя процесса) не в кодировке UTF-8. Закройте ее "
                          "вручную\r\n"),
              std::string::npos)
        << c.cMsg;
    EXPECT_EQ(c.cMsg.find("Список активных приложений"), std::string::npos) << c.cMsg;
    EXPECT_EQ(c.cMsg.find(syncRecv), std::string::npos) << c.cMsg;
    EXPECT_TRUE(sync.Running());
    EXPECT_TRUE(bad.Running());
    EXPECT_TRUE(fs::exists(source_));
    EXPECT_FALSE(fs::exists(Sibling("_")));
}

// A failed new database that an earlier run kept for a closer look is kept
// still; the copies and unfinished new databases of earlier runs go, and the
// log says so.
TEST_F(JournalOfTheRunTest, AKeptFailedNewDatabaseIsKeptStillAndLeftoversGoWithALogLine) {
    Start();
    TDBConvertor c(nullptr, nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunStepOne(c));
    WriteBytes(Sibling("_bad"), "kept for a closer look");
    WriteBytes(Sibling("_fix"), "an unfinished restore");

    ASSERT_TRUE(c.DisconectRenameClone()) << c.cMsg;

    const std::vector<std::string> kept = DataFilesMatching(Stamped("_bad"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept.front()), "kept for a closer look");
    EXPECT_FALSE(fs::exists(Sibling("_bad")));
    EXPECT_TRUE(Logged("Info: TDBConvertor.DisconectRenameClone: Файл " + Sibling("_bad") + " переименован в " +
                       kept.front()));
    EXPECT_NE(c.cMsg.find("Файл " + Sibling("_bad") + " переименован в " + kept.front() + "\r\n"), std::string::npos)
        << c.cMsg;
    EXPECT_FALSE(fs::exists(Sibling("_fix")));
    EXPECT_TRUE(Logged("Info: TDBConvertor.DisconectRenameClone: Удален файл " + Sibling("_fix")));
}

// A workstation attaches to the source after step 2 stopped what was
// attached (the product's workstations reconnect by themselves), and writes
// through its server. As the journal records the rename, the rename's own
// check refuses the held file. Between that check and the rename itself
// (the shim puts the attachment exactly there), the workstation writes on
// into the renamed file: step 2 gives the file its name back at once. Either
// way the step fails naming the program, and what it committed is in the
// source under its own name.
struct AttachedCase {
    const char* name;
    bool inTheGap;
};

void PrintTo(const AttachedCase& c, std::ostream* os) { *os << c.name; }

class AttachedDuringTheRename : public JournalOfTheRunTest, public testing::WithParamInterface<AttachedCase> {};

TEST_P(AttachedDuringTheRename, TheSourceStaysUnderItsNameAndTheStepNamesTheProgram) {
    Start();
    TDBConvertor c(nullptr, nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunStepOne(c));
    ASSERT_NO_FATAL_FAILURE(BeginJournal(c));
    const std::string workstation = Root() + "Tovan/Tovan.exe";
    fs::copy_file(TestHelperPath(), workstation);
    const std::string row = "written by the workstation";
    std::optional<HelperProcess> attached;
    bool written = false;
    auto write = [&] {
        ::kill(attached->pid(), SIGUSR1);
        written = attached->WaitLine("written");
    };
    auto attach = [&] {
        attached.emplace(HelperProcess({workstation, "attach-write", "127.0.0.1", std::to_string(fb_->port()),
                                        source_, Root() + "Tovan/Firebird/firebird_3_client/libfbclient.so",
                                        "INSERT INTO DBA_LOG (MESSAGE) VALUES ('" + row + "')"}));
        EXPECT_TRUE(attached->WaitReady());
    };
    std::optional<FaultShim> beforeRename, afterRename;
    if (GetParam().inTheGap) {
        beforeRename.emplace(Fault::BeforeRename, source_, attach);
        afterRename.emplace(Fault::AfterRename, source_, write);
    } else {
        disk_.onWrite = [&](const std::string& text) {
            if (!attached && text.find("\"" + std::string(RunJournal::kRename) + "\"") != std::string::npos) {
                attach();
                write();
            }
        };
    }

    EXPECT_FALSE(c.DisconectRenameClone());

    ASSERT_TRUE(attached.has_value());
    EXPECT_TRUE(written);
    EXPECT_TRUE(fs::exists(source_));
    EXPECT_FALSE(fs::exists(Sibling("_")));
    EXPECT_FALSE(fs::exists(Sibling("_clone")));
    EXPECT_FALSE(c.IsSourceRenamed);
    const std::string during = "К БД \"Исходная\" подключились во время переименования файла " + source_ + " в " +
                               Sibling("_") + ": файлу возвращено имя " + source_;
    const std::string before = "Ошибка переименования файла " + source_ + " в " + Sibling("_") +
                               "\r\nК БД \"Исходная\" подключились после остановки приложений";
    const std::string named = (GetParam().inTheGap ? during : before) + "\r\nСписок активных приложений: 1. " +
                              fs::canonical(workstation).string() + ", PID=" + std::to_string(attached->pid());
    EXPECT_EQ(c.cMsg, named + "\r\n");
    EXPECT_TRUE(LoggedText("Error: TDBConvertor.DisconectRenameClone: " + named));
    // The server holds the file: the log names it, where the name went back
    // all the same and where the rename was refused.
    const std::string server = GetParam().inTheGap ? "Info: T_File.RestoreName: Файл " + Sibling("_")
                                                    : "Error: T_File.FileRename: Файл " + source_;
    EXPECT_EQ(LoggedStarting(server + " открыт другой программой: ").size(), 1u);

    attached.reset();
    EXPECT_NE(fb_->Isql("SELECT 'found ' || COUNT(*) FROM DBA_LOG WHERE MESSAGE = '" + row + "';\n", source_)
                  .find("found 1"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Moments, AttachedDuringTheRename,
                         testing::Values(AttachedCase{"AsTheJournalRecordsIt", false},
                                         AttachedCase{"BetweenTheCheckAndTheRename", true}),
                         [](const testing::TestParamInfo<AttachedCase>& info) { return std::string(info.param.name); });

} // namespace

// Step 1 of a conversion whose newer server is disabled. One that a failed
// run disabled (its mark) is enabled again with the start type it had, the
// journal knowing it first, and a run that fails again disables it again
// as it found it. One disabled by someone else keeps the run from starting
// and fails the step before anything is changed; it stays disabled.
struct DisabledNewServerCase {
    const char* name;
    bool marked;
};

void PrintTo(const DisabledNewServerCase& c, std::ostream* os) { *os << c.name; }

class DisabledNewServer : public JournalOfTheRunTest, public testing::WithParamInterface<DisabledNewServerCase> {};

TEST_P(DisabledNewServer, IsEnabledOnlyWhenAFailedRunDisabledIt_Relabelled4) {
    const bool marked = GetParam().marked;
    InstalledFbService fb4("Firebird_4_x64", "", false);
    const std::string name = fb4.serviceName();
    const std::string mark =
        "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + name + "\\" + TFirebirdItem::kFailedRunMark;
    if (marked)
        T_RegWin::ValIntSet(mark, static_cast<int32_t>(TJclServiceStartType::sstDemand));
    ASSERT_TRUE(T_Service::ServiceStartTypeSet(name, TJclServiceStartType::sstDisabled));
    const std::string conf = fb4.kitDir() + "/firebird.conf";
    const std::string confBefore = ReadBytes(conf);
    Start({"FirebirdNum=4"});
    TDBConvertor c(nullptr, nullptr, nullptr);
    c.lIsReady = true;
    EXPECT_EQ(c.CanDoConvert(), marked) << c.cMsg;
    const std::string disabled = TFirebirdItem::DisabledText("Firebird Server - V4vok");
    EXPECT_EQ(c.cMsg.find(disabled) != std::string::npos, !marked) << c.cMsg;
    // What the service manager says as the journal takes the enabling.
    std::optional<TJclServiceStartType> typeWhenRecorded;
    disk_.onWrite = [&](const std::string& text) {
        if (!typeWhenRecorded && text.find(RunJournal::kServerEnable) != std::string::npos)
            typeWhenRecorded = T_Service::ServiceByName(name).StartType;
    };
    ASSERT_NO_FATAL_FAILURE(BeginJournal(c));
    c.iStatus_id = TDBConvertor::kRunning;
    c.FBNumOld = 3;
    c.FBNumNew = 4;

    EXPECT_EQ(c.CheckFirebirdVer(), marked) << c.cMsg;

    if (!marked) {
        EXPECT_NE(c.cMsg.find(disabled), std::string::npos) << c.cMsg;
        EXPECT_EQ(T_Service::ServiceByName(name).StartType, TJclServiceStartType::sstDisabled);
        EXPECT_EQ(ReadBytes(conf), confBefore);
        EXPECT_FALSE(typeWhenRecorded.has_value());
        EXPECT_FALSE(T_RegWin::Exists(mark));
        return;
    }
    EXPECT_EQ(typeWhenRecorded, TJclServiceStartType::sstDisabled);
    EXPECT_EQ(T_Service::ServiceByName(name).StartType, TJclServiceStartType::sstDemand);
    EXPECT_FALSE(T_RegWin::Exists(mark));
    EXPECT_TRUE(c.IsFBNewEnabled);
    EXPECT_FALSE(c.IsFBNewInstalled);
    EXPECT_TRUE(Logged("Info: TFirebirdItem.EnableAfterFailure: Служба " + name +
                       ", отключенная после неудачной операции, включена: тип запуска \"Вручную\""));
    EXPECT_NE(ReadBytes(conf), confBefore); // moved to a port of the run's

    // Disabled by hand meanwhile: the structure comparison's start of it is
    // refused at once, and the step says why in the program's words (the
    // summary shows them); the system's text is in the log only.
    ASSERT_TRUE(T_Service::ServiceStartTypeSet(name, TJclServiceStartType::sstDisabled));
    EXPECT_FALSE(c.DBVerify());
    EXPECT_EQ(c.cMsg, disabled);
    EXPECT_TRUE(LoggedText("Error: TFirebirdItem.ServiceStart: " + disabled +
                           "\r\nError: ServiceStart: NtSvc.Start(False): System Error.  Code: 1058."));
    ASSERT_TRUE(T_Service::ServiceStartTypeSet(name, TJclServiceStartType::sstDemand));

    // The run fails: the server goes back as the run found it.
    c.lError = true;
    c.iStatus_id = TDBConvertor::kFailed;
    c.DBWorkRevert();
    const TServiceRec after = T_Service::ServiceByName(name);
    EXPECT_EQ(after.StartType, TJclServiceStartType::sstDisabled);
    EXPECT_EQ(after.State, TJclServiceState::ssStopped);
    ASSERT_TRUE(T_RegWin::Exists(mark));
    EXPECT_EQ(T_RegWin::ValIntGet(mark), static_cast<int32_t>(TJclServiceStartType::sstDemand));
    EXPECT_EQ(ReadBytes(conf), confBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisabledNewServer,
                         testing::Values(DisabledNewServerCase{"ByAFailedRun", true},
                                         DisabledNewServerCase{"ByHand", false}),
                         [](const testing::TestParamInfo<DisabledNewServerCase>& info) {
                             return std::string(info.param.name);
                         });
