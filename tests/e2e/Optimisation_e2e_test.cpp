// `dbconvertor /RUN` on the fixture database of a machine with one Firebird 3
// server: an optimisation that puts the new database in place, and runs that
// fail at the steps where real faults strike, each leaving the source in
// place with its pages as they were.
#include "converter/run/TDBConvertor.h"
#include "framework/platform/Processes.h"
#include "framework/system/T_Service.h"
#include "tests/converter/run/RunFiles.h"
#include "tests/e2e/ConversionMachine.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/SmallDisk.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const std::string kOptimize = TDBConvertor::kOptimizeName;
const std::string kStars(86, '*');
const std::string kSummaryHead = kStars + "\r\n***  Summary\r\n" + std::string(86, '.') + "\r\n";
const std::vector<std::string> kAllSteps = {"1. Проверка версии и установка Firebird",
                                            "2. Переименование БД, копирование БД",
                                            "3. GFIX:  Проверка",
                                            "4. GFIX:  Исправление ошибок",
                                            "5. Оптимизация БД (B/R)",
                                            "6. Сверка структуры БД \"Исходной\" и \"Новой\"",
                                            "7. Восстановление БД \"Исходная\""};

// The steps of kAllSteps with these numbers.
std::vector<std::string> Steps(std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers)
        out.push_back(kAllSteps.at(static_cast<size_t>(n - 1)));
    return out;
}

TEST_F(ConversionMachine, AnOptimisationPutsTheNewDatabaseInPlace) {
    PlaceDatabase();
    // The product's service and one of its programs work with the database.
    ASSERT_NO_FATAL_FAILURE(AttachKeeperService());
    std::vector<std::string> syncArgs = AttachArgs();
    // Linux names: no ".exe".
    syncArgs.insert(syncArgs.begin(), ProductProgram("SyncRecv"));
    HelperProcess syncRecv(syncArgs);
    ASSERT_TRUE(syncRecv.WaitReady());
    const std::string before = Inventory(Db(), SourcePort());
    ASSERT_NE(before.find("rows GOODS"), std::string::npos) << before;
    const std::string sourceBytes = ReadBytes(Db());

    EXPECT_EQ(Run(), 0);

    // The new database in place, the old one under its time-stamped name, nothing else of the run.
    const std::string stem = fs::path(Db()).stem().string();
    const std::regex kept(stem + "_[0-9]{8}_[0-9]{6}\\.fdb");
    std::vector<std::string> keptFiles;
    for (const std::string& name : DataFiles()) {
        if (std::regex_match(name, kept))
            keptFiles.push_back(name);
        for (const char* suffix : {"_", "_clone", "_fix", "_bad"})
            EXPECT_NE(name, stem + suffix + ".fdb");
    }
    ASSERT_EQ(keptFiles.size(), 1u) << testing::PrintToString(DataFiles());
    const std::string keptFile = DataDir() + keptFiles.front();
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(keptFile)), "");
    EXPECT_NE(DatabasePagesDiffer(sourceBytes, ReadBytes(Db())), ""); // made anew by the restore
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);

    // The program was stopped; the service was stopped and runs again.
    EXPECT_TRUE(syncRecv.WaitExit(10s).has_value());
    EXPECT_EQ(Service("TovanKeeper").State, TJclServiceState::ssRunning);

    EXPECT_EQ(StepLines(), kAllSteps);
    // The machine's system folder comes with the machine (its seed).
    for (const std::string& m : Messages())
        EXPECT_FALSE(m.starts_with("Error:")) << m;
    EXPECT_EQ(Summary(), kSummaryHead + kOptimize + " успешно завершена\r\n" +
                             "Исходная БД заменена на новую и сохранена в файле " + Db() + "\r\n" +
                             "Сама исходная БД сохранена в файле " + keptFile + "\r\n" +
                             "Все остановленные службы запущены\r\n" + kStars);
    EXPECT_TRUE(Logged("Info: TDBConvertor.DoDBConvert: " + kOptimize + " успешно завершена"));

    for (const char* folder : {"Logs", "Temp"})
        EXPECT_EQ(convtest::FilesHolding(programDir_ + folder, FbPassword()), std::vector<std::string>()) << folder;
    EXPECT_FALSE(convtest::FilesHolding(programDir_ + "Temp", "ISC_PASSWORD").empty()); // only named, never valued
}

// The product clients' folder on a disk of its own that holds the client
// package's archive but not the unpacked client: the run fails without
// loading a client (a client unpacked short, its end zeros, would crash the
// program at its first connection, and at every start after it), and
// leaves the source as it was; the next run, with room again, fetches the
// client and optimises.
TEST_F(ConversionMachine, AClientTheDiskCannotHoldFailsTheRunUntilThereIsRoom) {
    const std::string clients = Root() + "Tovan/Firebird";
    fs::create_directories(clients);
    SmallDisk disk(clients, 2 << 20);
    PlaceDatabase();
    const std::string sourceBytes = ReadBytes(Db());

    EXPECT_EQ(Run(), 2);
    EXPECT_TRUE(LoggedStart("Error: TFirebirdClient.FBClientFile: Ошибка при распаковке архива " + clients +
                            "/firebird_3_client.zip: Error while extracting archive " + clients +
                            "/firebird_3_client.zip = нет места на диске: для распаковки нужно "))
        << LogText();
    EXPECT_FALSE(fs::exists(clients + "/firebird_3_client"));
    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(Db())), "");
    EXPECT_EQ(DataFiles(), std::vector<std::string>{fs::path(Db()).filename().string()});

    disk.Resize(64 << 20);
    EXPECT_EQ(Run(), 0) << Summary();
    EXPECT_TRUE(ReadBytes(clients + "/firebird_3_client/libfbclient.so") ==
                ReadBytes(FbKitsDir() + "/firebird_3_client/libfbclient.so"));
    EXPECT_EQ(kits_->Hits("firebird_3_client.zip"), 2);
}

// One way for a run to fail, and what the run shows of it.
struct FailureRow {
    const char* name;
    std::vector<std::string> args;
    // Before the database is placed / after, before the run / while it runs.
    std::function<void(ConversionMachine&)> prepare;
    std::function<void(ConversionMachine&)> damage;
    std::function<void(ConversionMachine&, platform::ChildProcess&)> during;
    std::vector<std::string> steps; // the steps the run logs
    std::string failedStep;         // "" when the run was refused
    bool dataReadable = true;       // the inventory can be read before and after
    std::string reason;             // what the summary must say of the failure
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

// Overwrites the records of one data page in the middle of the source.
void CorruptDataPage(ConversionMachine& m) { convtest::CorruptDataPage(m.Db()); }

// Kills the restoring gbak while the stream runs: the backup is held at
// once and let on in small steps until the restore has begun the new
// database, then the restore is killed and the backup let go.
void KillTheRestoreMidStream(ConversionMachine& m, platform::ChildProcess&) {
    int backup = 0;
    bool killed = false;
    ASSERT_TRUE(m.WaitWhileRunning([&] {
        const ConversionMachine::GbakPair pair = ConversionMachine::FindGbaks();
        if (backup == 0 && pair.backup != 0) {
            backup = pair.backup;
            ::kill(backup, SIGSTOP);
        }
        if (backup == 0 || pair.restore == 0)
            return false;
        std::error_code ec;
        if (fs::file_size(m.Sibling("_fix"), ec) > 0 && !ec) {
            ::kill(pair.restore, SIGKILL);
            ::kill(backup, SIGCONT);
            killed = true;
            return true;
        }
        ::kill(backup, SIGCONT);
        std::this_thread::sleep_for(2ms);
        ::kill(backup, SIGSTOP);
        return false;
    }));
    EXPECT_TRUE(killed);
}

class FailedRun : public ConversionMachine, public testing::WithParamInterface<FailureRow> {};

TEST_P(FailedRun, LeavesTheSourceInPlaceUntouched) {
    const FailureRow& row = GetParam();
    if (row.prepare)
        row.prepare(*this);
    PlaceDatabase();
    if (row.damage)
        row.damage(*this);
    const std::string before = row.dataReadable ? Inventory(Db(), SourcePort()) : "";
    const std::string sourceBytes = ReadBytes(Db());

    Start(row.args);
    if (row.during)
        row.during(*this, program_);
    EXPECT_EQ(Finish(), 2);

    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(Db())), "");
    for (const char* suffix : {"_", "_clone", "_fix"})
        EXPECT_FALSE(fs::exists(Sibling(suffix))) << suffix;
    if (row.dataReadable) {
        EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    }
    EXPECT_EQ(Service(fb3_->serviceName()).State, TJclServiceState::ssRunning);

    EXPECT_EQ(StepLines(), row.steps);
    if (row.failedStep.empty()) {
        EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: " + std::string(TDBConvertor::kConvertName) +
                           " остановлена."));
        EXPECT_EQ(DataFiles(), std::vector<std::string>{fs::path(Db()).filename().string()});
        return;
    }
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: " + row.failedStep));
    // A new database is named only when one was made (the validation stops before).
    const std::string keptNew = fs::exists(Sibling("_bad")) ? "Сама новая БД заменена сохранена в файле " +
                                                                  Sibling("_bad") + " для дальнейшего исследования\r\n"
                                                            : "";
    EXPECT_EQ(fs::exists(Sibling("_bad")), row.failedStep != kAllSteps[2]);
    // The failed step says why, in its last lines, after the outcome.
    const std::string summary = Summary();
    const std::string outcome = kSummaryHead + kOptimize + " завершена с ошибкой\r\nОшибка на шаге " + row.failedStep;
    EXPECT_TRUE(summary.starts_with(outcome)) << summary;
    EXPECT_TRUE(summary.ends_with("\r\nИсходная БД восстановлена из БД \"Переименованная\" в файл " + Db() + "\r\n" +
                                  keptNew + "Все остановленные службы запущены\r\n" + kStars))
        << summary;
    if (!row.reason.empty()) {
        EXPECT_NE(summary.find(row.reason), std::string::npos) << summary;
    }
    // A failed gbak pair is said once, with all its causes, and made no database.
    const std::string made = "Ошибка создания файла базы данных " + Sibling("_fix");
    size_t said = 0;
    for (const std::string& m : Messages())
        said += m.starts_with("Error: TDBConvertor.MakeBackup: ") && m.find(made) != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, row.failedStep == kAllSteps[4] ? 1u : 0u);
    EXPECT_EQ(summary.find(made), summary.rfind(made)) << summary;
    EXPECT_FALSE(LoggedStart("Info: TDBConvertor.MakeBackup: Создан файл базы данных"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailedRun,
    testing::Values(
        FailureRow{"DamagedPagesFailTheValidation", {}, nullptr, CorruptDataPage, nullptr, Steps({1, 2, 3, 7}),
                   kAllSteps[2], false, ""},
        // The restore's own words reach the summary although it could not
        // write its log on the full disk.
        FailureRow{"TheRestoreRunsOutOfRoom", {}, [](ConversionMachine& m) { m.SmallDataFileSystem(); }, nullptr,
                   [](ConversionMachine& m, platform::ChildProcess&) { m.FillDataFileSystemOnceCopied(); },
                   Steps({1, 2, 3, 4, 5, 7}), kAllSteps[4], true, "No space left on device"},
        FailureRow{"TheRestoringGbakKilledMidStream", {}, nullptr, nullptr, KillTheRestoreMidStream,
                   Steps({1, 2, 3, 4, 5, 7}), kAllSteps[4], true, ""},
        FailureRow{"ALowerTargetIsRefused", {"FirebirdNum=2"}, nullptr, nullptr, nullptr, {}, "", true, ""}),
    [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

} // namespace
