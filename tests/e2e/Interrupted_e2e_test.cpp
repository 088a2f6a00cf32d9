// A run that ends without its final step: `dbconvertor /RUN` killed with
// SIGKILL at the moments where a run leaves the machine most changed, then
// started again; and a run asked to end with SIGTERM while gbak works.
// Afterwards the database is under its own name with the same data, the
// product's service runs again, no gbak of the dead run is left, and the
// second start (which completes the dead run first) converts successfully.
#include "converter/run/TDBConvertor.h"
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"
#include "tests/e2e/ConversionMachine.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileStates.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const std::string kStep = "Info: TDBConvertor.DoDBConvert: ";

// The data of the tables that matter, as one text: row counts of every table,
// generators, object counts (Inventory) and a checksum of the rows.
constexpr const char* kChecksumSql =
    "set heading off;\n"
    "select sum(mod(hash(g.goods_id || '|' || g.code || '|' || g.name || '|' || coalesce(g.price, -1)), "
    "1000000007)) from goods g;\n"
    "select sum(mod(hash(l.line_id || '|' || l.doc_id || '|' || l.goods_id || '|' || l.qty || '|' || "
    "coalesce(l.amount, -1)), 1000000007)) from doc_lines l;\n";

// Where the program is killed: it waits for the moment while the program runs.
struct KillRow {
    const char* name;
    bool conversion; // to the relabelled version 4, else an optimisation
    std::function<bool(ConversionMachine&)> moment;
    bool placed; // the new database had taken the source's place: it stays
};

// The servers after a conversion that was put in place: the new one on the
// old port and running, the old one disabled.
std::string PortOf(const std::string& kitDir) {
    const std::string port = ConversionMachine::ConfPort(kitDir);
    return port.empty() ? "3050" : port;
}

void PrintTo(const KillRow& row, std::ostream* os) {
    *os << row.name;
}

class KilledRun : public ConversionMachine, public testing::WithParamInterface<KillRow> {
protected:
    std::string Data(int port) { return Inventory(Db(), port) + Isql(kChecksumSql, Db(), port); }
    std::string JournalFile() const { return programDir_ + "dbconvertor.journal"; }
    static bool NoGbakLeft() {
        for (int i = 0; i < 200; ++i) {
            const GbakPair pair = FindGbaks();
            if (pair.backup == 0 && pair.restore == 0)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
};

TEST_P(KilledRun, TheNextStartCompletesItAndConvertsAgain) {
    const KillRow& row = GetParam();
    PlaceDatabase();
    ASSERT_NO_FATAL_FAILURE(AttachKeeperService());
    const std::string before = Data(SourcePort());
    ASSERT_NE(before.find("rows GOODS"), std::string::npos) << before;
    const std::vector<std::string> args =
        row.conversion ? std::vector<std::string>{"FirebirdNum=4"} : std::vector<std::string>{};

    Start(args);
    ASSERT_TRUE(WaitWhileRunning([&] { return row.moment(*this); })) << LogText();
    ::kill(program_.pid(), SIGKILL);
    ASSERT_TRUE(Finish(30s).has_value());
    EXPECT_TRUE(fs::exists(JournalFile()));
    EXPECT_TRUE(NoGbakLeft()); // the command file's group went with the program

    // The next start, even one that opens no window (there is no display),
    // completes the dead run before anything else.
    Start({}, false);
    EXPECT_EQ(Finish(), 3);
    EXPECT_TRUE(LoggedStart("Прерванная операция \"")) << LogText();
    EXPECT_NE(LogText().find(row.placed ? "Новая БД уже была на месте исходной: " + Db()
                                        : "Исходная БД восстановлена из БД \"Переименованная\" в файл " + Db()),
              std::string::npos)
        << LogText();
    EXPECT_FALSE(fs::exists(JournalFile()));
    EXPECT_TRUE(fs::exists(Db()));
    EXPECT_EQ(Data(SourcePort()), before);
    EXPECT_EQ(Service(kKeeperService).State, TJclServiceState::ssRunning);
    EXPECT_TRUE(NoGbakLeft());
    for (const char* suffix : {"_", "_clone", "_fix"})
        EXPECT_FALSE(fs::exists(Sibling(suffix))) << suffix;
    if (row.conversion) {
        // Cut off in its swap, completed as the final step would have: the
        // relabelled server serves the new database on the old port. (A
        // further run is left out: the relabelled server's engine still
        // reports version 3, which no real machine would show.)
        EXPECT_EQ(PortOf(Root() + "opt/Firebird/Firebird_4_x64"), std::to_string(SourcePort()));
        EXPECT_EQ(Service("FirebirdServerV4vok").State, TJclServiceState::ssRunning);
        EXPECT_EQ(Service(fb3_->serviceName()).StartType, TJclServiceStartType::sstDisabled);
        return;
    }
    EXPECT_EQ(Run(args), 0) << Summary();
    EXPECT_NE(Summary().find(" успешно завершена\r\n"), std::string::npos) << Summary();
    EXPECT_EQ(Data(SourcePort()), before);
    EXPECT_EQ(Service(kKeeperService).State, TJclServiceState::ssRunning);
}

INSTANTIATE_TEST_SUITE_P(
    At, KilledRun,
    testing::Values(
        // The source renamed, the service stopped, the copy being made.
        KillRow{"StepTwo", false,
                [](ConversionMachine& m) { return m.LoggedStart("Info: TDBConvertor.CopyDBMainToDBClone: Start"); },
                false},
        KillRow{"StepThree", false, [](ConversionMachine& m) { return m.LoggedStart(kStep + "3. GFIX:  Проверка"); },
                false},
        // Both gbaks work on the stream.
        KillRow{"StepFive", false,
                [](ConversionMachine&) {
                    const ConversionMachine::GbakPair pair = ConversionMachine::FindGbaks();
                    return pair.backup != 0 && pair.restore != 0;
                },
                false},
        // The new database has just taken the source's place.
        KillRow{
            "StepSeven", false,
            [](ConversionMachine& m) { return m.LoggedStart("Info: TDBConvertor.DBWorkRevert: Файл ", kStep + "7. "); },
            true},
        // The servers of a conversion are swapping their ports.
        KillRow{"ThePortSwapOfAConversion", true,
                [](ConversionMachine& m) {
                    return m.LoggedStart("Info: TFirebirdItem.SetPort: Переключение с порта", kStep + "7. ");
                },
                true}),
    [](const testing::TestParamInfo<KillRow>& info) { return std::string(info.param.name); });

// Killed just after the new database took the source's place; then a copy
// of the source was put over it (as `cp` does: the same inode, the source
// larger than the new file). The next start must not take the copy for the
// new database: the database in place stays what it is, the renamed source
// is kept and named, and the next run goes on normally.
TEST_F(KilledRun, ACopyOfTheSourceOverThePlacedDatabaseIsNotTheNewOne) {
    PlaceDatabase();
    ASSERT_NO_FATAL_FAILURE(AttachKeeperService());
    const std::string before = Data(SourcePort());
    const std::string sourceBytes = ReadBytes(Db());

    Start();
    ASSERT_TRUE(WaitWhileRunning([&] { return LoggedStart("Info: TDBConvertor.DBWorkRevert: Файл ", kStep + "7. "); }))
        << LogText();
    ::kill(program_.pid(), SIGKILL);
    ASSERT_TRUE(Finish(30s).has_value());
    ASSERT_TRUE(fs::exists(JournalFile()));
    struct stat placed {};
    ASSERT_EQ(::stat(Db().c_str(), &placed), 0);
    ASSERT_LT(placed.st_size, static_cast<off_t>(sourceBytes.size())); // made anew: smaller
    WriteBytes(Db(), sourceBytes);
    struct stat copied {};
    ASSERT_EQ(::stat(Db().c_str(), &copied), 0);
    ASSERT_EQ(copied.st_ino, placed.st_ino);

    Start({}, false);
    EXPECT_EQ(Finish(), 3);
    const std::string log = LogText();
    EXPECT_EQ(log.find("Новая БД уже была на месте исходной"), std::string::npos) << log;
    EXPECT_NE(log.find("Исходная БД на месте: " + Db()), std::string::npos) << log;
    if (fs::exists(Sibling("_"))) {
        EXPECT_NE(log.find("БД \"Переименованная\" оставлена в файле " + Sibling("_")), std::string::npos) << log;
    }
    EXPECT_FALSE(fs::exists(JournalFile()));
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(Db())), "");
    EXPECT_EQ(Data(SourcePort()), before);
    EXPECT_EQ(Service(kKeeperService).State, TJclServiceState::ssRunning);

    EXPECT_EQ(Run(), 0) << Summary();
    EXPECT_NE(Summary().find(" успешно завершена\r\n"), std::string::npos) << Summary();
    EXPECT_EQ(Data(SourcePort()), before);
}

// Killed with the source renamed; the administrator then moved the renamed
// database to another folder and told the product its new place. The next
// start cannot complete the run and sets its journal aside, saying so; the
// run after it converts the database at its new place.
TEST_F(KilledRun, AJournalWhoseFilesWereMovedAwayIsSetAside) {
    PlaceDatabase();
    const std::string before = Data(SourcePort());
    Start();
    ASSERT_TRUE(WaitWhileRunning([&] { return LoggedStart(kStep + "3. GFIX:  Проверка"); })) << LogText();
    ::kill(program_.pid(), SIGKILL);
    ASSERT_TRUE(Finish(30s).has_value());
    ASSERT_TRUE(fs::exists(JournalFile()));
    const std::string folder = DataDir();
    const std::string moved = Root() + "Перенесена/Склад 1.fdb";
    fs::create_directories(Root() + "Перенесена");
    fs::rename(Sibling("_"), moved);
    ListDatabaseAt(moved);

    Start({}, false);
    EXPECT_EQ(Finish(), 3);
    EXPECT_NE(LogText().find("Файлы БД прерванной операции не найдены в папке " + folder +
                             ", завершить ее при запуске нельзя"),
              std::string::npos)
        << LogText();
    EXPECT_FALSE(fs::exists(JournalFile()));
    bool keptAside = false;
    for (const auto& e : fs::directory_iterator(programDir_))
        keptAside = keptAside || e.path().filename().string().rfind("dbconvertor_", 0) == 0;
    EXPECT_TRUE(keptAside);

    EXPECT_EQ(Run(), 0) << Summary();
    EXPECT_NE(Summary().find(" успешно завершена\r\n"), std::string::npos) << Summary();
    EXPECT_EQ(Data(SourcePort()), before);
}

// A conversion killed just after the new database took the source's place;
// before the next start someone else changed the machine: the database's
// disk is not there yet (its folder away, or its mount point there but
// empty), or the administrator disabled the new server and started the old
// one, which then served the database and took a write. The next start must
// change no server (a later ending may need either of them as it is) and
// keep the journal; once the disk is back, or the new server enabled, the
// start after it finishes the placing: the new server serves the new
// database on the old port, with the same data, and only then is the run
// said to be complete.
enum class Meanwhile { kFolderAway, kMountPointEmpty, kNewServerDisabledByHand };

class KilledPlacedRun : public KilledRun {
protected:
    void Run(Meanwhile meanwhile);
};

void KilledPlacedRun::Run(Meanwhile meanwhile) {
    PlaceDatabase();
    ASSERT_NO_FATAL_FAILURE(AttachKeeperService());
    std::string before = Data(SourcePort());
    Start({"FirebirdNum=4"});
    ASSERT_TRUE(WaitWhileRunning([&] { return LoggedStart("Info: TDBConvertor.DBWorkRevert: Файл ", kStep + "7. "); }))
        << LogText();
    ::kill(program_.pid(), SIGKILL);
    ASSERT_TRUE(Finish(30s).has_value());
    ASSERT_TRUE(fs::exists(JournalFile()));

    const std::string kit4 = Root() + "opt/Firebird/Firebird_4_x64";
    const std::string newService = "FirebirdServerV4vok";
    const std::string registry = Root() + "Tovan/registry/HKLM.xml";
    auto servers = [&] {
        std::string text = ConfPort(fb3_->kitDir()) + "|" + ConfPort(kit4);
        for (const std::string& name : {fb3_->serviceName(), newService}) {
            const TServiceRec rec = Service(name);
            text += "|" + name + ":" + std::to_string(static_cast<int>(rec.State)) + ":" +
                    std::to_string(static_cast<int>(rec.StartType));
        }
        return text;
    };
    // The process of each server, 0 for one not running.
    auto pids = [&] {
        std::string text;
        for (const std::string& name : {fb3_->serviceName(), newService}) {
            std::error_code ec;
            text += name + ":" + std::to_string(platform::QueryServiceStatus_sys(name, ec).pid) + " ";
        }
        return text;
    };
    // The kill may come while the swap's stop of the old server is under way;
    // its supervisor ends that stop on its own, no change of the next start.
    auto pending = [&] {
        for (const std::string& name : {fb3_->serviceName(), newService})
            if (const TJclServiceState s = Service(name).State;
                s == TJclServiceState::ssStartPending || s == TJclServiceState::ssStopPending)
                return true;
        return false;
    };
    for (auto until = std::chrono::steady_clock::now() + 60s; pending() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(pending()) << servers();
    const std::string folder = fs::path(DataDir()).parent_path().string();
    switch (meanwhile) {
    case Meanwhile::kFolderAway:
        fs::rename(folder, folder + ".away");
        break;
    case Meanwhile::kMountPointEmpty:
        fs::rename(folder, folder + ".away");
        fs::create_directories(folder);
        break;
    case Meanwhile::kNewServerDisabledByHand:
        ASSERT_EQ(T_Service::ServiceStop(newService, 0, false, 30).State, TJclServiceState::ssStopped);
        ASSERT_TRUE(T_Service::ServiceStartTypeSet(newService, TJclServiceStartType::sstDisabled));
        if (Service(fb3_->serviceName()).State != TJclServiceState::ssRunning) {
            ASSERT_TRUE(T_Service::ServiceStartTypeSet(fb3_->serviceName(), TJclServiceStartType::sstAuto));
            ASSERT_EQ(T_Service::ServiceStart(fb3_->serviceName(), 30).State, TJclServiceState::ssRunning);
        }
        ASSERT_EQ(PortOf(fb3_->kitDir()), std::to_string(SourcePort())) << servers();
        Isql("insert into goods (goods_id, code, name) values (987654, 'W', 'written meanwhile');\ncommit;\n", Db(),
             SourcePort());
        before = Data(SourcePort());
        ASSERT_NE(before.find("rows GOODS"), std::string::npos) << before;
        break;
    }
    const std::string serversBefore = servers();
    // Changed and put back looks the same as untouched: the servers' own
    // processes and the database folder's files tell them apart.
    const std::string pidsBefore = pids();
    const FileStates filesBefore = TreeStates(folder);

    Start({}, false);
    EXPECT_EQ(Finish(), 3);
    EXPECT_EQ(pids(), pidsBefore) << servers();
    EXPECT_EQ(StatesDiffer(filesBefore, TreeStates(folder)), "");
    EXPECT_TRUE(fs::exists(JournalFile()));
    EXPECT_EQ(servers(), serversBefore);
    EXPECT_EQ(ReadBytes(registry).find("DisabledByDbconvertor"), std::string::npos);
    std::string log = LogText();
    EXPECT_NE(log.find("еще не завершена: программа продолжит ее при следующем запуске"), std::string::npos) << log;
    EXPECT_EQ(log.find("завершена при запуске программы"), std::string::npos) << log;
    switch (meanwhile) {
    case Meanwhile::kFolderAway:
        EXPECT_NE(log.find("Папка " + DataDir() + " недоступна."), std::string::npos) << log;
        fs::rename(folder + ".away", folder);
        break;
    case Meanwhile::kMountPointEmpty:
        EXPECT_NE(log.find("Файлы БД прерванной операции не найдены в папке " + DataDir() +
                           ". Вероятно, это диск, который еще не подключен"),
                  std::string::npos)
            << log;
        fs::remove(folder);
        fs::rename(folder + ".away", folder);
        break;
    case Meanwhile::kNewServerDisabledByHand:
        EXPECT_NE(log.find(Service(newService).DisplayName + " отключена. Включите ее в окне \"Настройка Firebird\""),
                  std::string::npos)
            << log;
        EXPECT_EQ(Data(SourcePort()), before); // still served, write and all
        ASSERT_TRUE(T_Service::ServiceStartTypeSet(newService, TJclServiceStartType::sstAuto));
        break;
    }

    Start({}, false);
    EXPECT_EQ(Finish(), 3);
    log = LogText();
    EXPECT_NE(log.find("Новая БД уже была на месте исходной: " + Db()), std::string::npos) << log;
    EXPECT_NE(log.find("завершена при запуске программы"), std::string::npos) << log;
    EXPECT_NE(log.find("Служба " + newService + " на порту " + std::to_string(SourcePort()) + " работает"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(JournalFile()));
    EXPECT_EQ(PortOf(kit4), std::to_string(SourcePort()));
    EXPECT_EQ(Service(newService).State, TJclServiceState::ssRunning);
    EXPECT_EQ(Service(fb3_->serviceName()).StartType, TJclServiceStartType::sstDisabled);
    EXPECT_EQ(Data(SourcePort()), before);
    EXPECT_EQ(Service(kKeeperService).State, TJclServiceState::ssRunning);
    EXPECT_FALSE(fs::exists(Sibling("_")));
}

TEST_F(KilledPlacedRun, WaitsForItsFolder_Relabelled4) {
    Run(Meanwhile::kFolderAway);
}

TEST_F(KilledPlacedRun, WaitsForItsDiskBehindAnEmptyMountPoint_Relabelled4) {
    Run(Meanwhile::kMountPointEmpty);
}

TEST_F(KilledPlacedRun, StopsNoServerForANewOneDisabledByHand_Relabelled4) {
    Run(Meanwhile::kNewServerDisabledByHand);
}

// SIGTERM, what a shutdown or a plain `kill` sends, while gbak works: the run
// is cancelled and ends through its final step, and says so.
TEST_F(ConversionMachine, ATerminationSignalCancelsTheRunThroughItsFinalStep) {
    PlaceDatabase();
    ASSERT_NO_FATAL_FAILURE(AttachKeeperService());
    const std::string before = Inventory(Db(), SourcePort());
    const std::string sourceBytes = ReadBytes(Db());

    Start();
    ASSERT_TRUE(WaitWhileRunning([] {
        const GbakPair pair = FindGbaks();
        return pair.backup != 0 && pair.restore != 0;
    }));
    ::kill(program_.pid(), SIGTERM);
    EXPECT_EQ(Finish(), 2);

    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(Db())), "");
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    EXPECT_EQ(Service(kKeeperService).State, TJclServiceState::ssRunning);
    EXPECT_EQ(FindGbaks().backup, 0);
    EXPECT_EQ(FindGbaks().restore, 0);
    EXPECT_FALSE(fs::exists(programDir_ + "dbconvertor.journal"));
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: Выполнение прервано: программа получила сигнал завершения "
                       "SIGTERM"));
    const std::string summary = Summary();
    EXPECT_NE(summary.find(std::string(TDBConvertor::kOptimizeName) + " прервана"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Исходная БД восстановлена из БД \"Переименованная\" в файл " + Db()), std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("НЕ РАБОТАЕТ"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Все остановленные службы запущены"), std::string::npos) << summary;
    // The pair ended by the signal made no database.
    EXPECT_FALSE(LoggedStart("Info: TDBConvertor.MakeBackup: Создан файл базы данных"));
}

} // namespace
