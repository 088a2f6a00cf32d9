// The completion of a run that ended without its final step, from the
// journal it left, for each state its files can be in (an optimisation: no
// server changes hands), and the journal itself. No Firebird server runs
// here: the files are settled, but no database is served, so every journal
// stays (a real server's completions are the e2e and firebird tests').
#include "converter/run/InterruptedRun.h"
#include "converter/run/RunJournal.h"
#include "converter/run/RunJournalAdvice.h"
#include "framework/db/FbDatabaseHeader.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/Process.h"
#include "framework/platform/Processes.h"
#include "framework/platform/UniqueFd.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/converter/RoleLog.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FbKits.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/faultshim/FaultShim.h"

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

using Files = std::map<std::string, std::string>; // name in the data folder -> bytes

struct CompletionCase {
    const char* name;
    std::vector<const char*> actions; // recorded before the program died
    Files before;
    Files after;      // a time-stamped name reads "<stem>_STAMP.fdb"
    std::string says; // a line of the summary
    // The file of `before` that the placing recorded as the new database,
    // and what it holds afterwards (written over in place, as cp does: the
    // same inode).
    const char* placed = nullptr;
    std::optional<std::string> rewritten = std::nullopt;
    std::string alsoSays = ""; // a further part of the summary
    // The placing was recorded as the previous version of the program did:
    // by the file's device, inode and size; the device numbered anew since,
    // by a reboot or (which no disk does) within this boot.
    bool byFile = false;
    enum class Renumbered { kNo, kByAReboot, kWithinThisBoot } renumbered = Renumbered::kNo;
};

using Renumbered = CompletionCase::Renumbered;

// Headers of two databases: the source, and the new one its restore made
// later; a database's pages follow its header.
const std::string kSource = testsupport::FakeDatabaseHeader(61000, 1, "", std::string(3000, 'S'));
const std::string kNew = testsupport::FakeDatabaseHeader(61387, 2, "", "N");
const std::string kNewGrown = kNew + "+";

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class InterruptedRunTest : public ConverterTest, public testing::WithParamInterface<CompletionCase> {
protected:
    std::string Data() const { return Root() + "data/"; }

    RunJournalData Journal(const std::vector<const char*>& actions) const {
        RunJournalData d;
        d.run.operation = "Оптимизация БД (B/R)";
        d.run.started = "13.12.2026 01:02:03";
        d.run.pid = 999999; // a program that is gone
        d.run.source = Data() + "base.fdb";
        d.run.renamed = Data() + "base_.fdb";
        d.run.clone = Data() + "base_clone.fdb";
        d.run.fresh = Data() + "base_fix.fdb";
        d.run.bad = Data() + "base_bad.fdb";
        d.run.fbNumOld = d.run.fbNumNew = 3;
        for (const char* a : actions)
            d.actions.push_back({a, {}});
        return d;
    }

    Files DataFiles() const {
        static const std::regex stamped("(.*)_[0-9]{8}_[0-9]{6}\\.fdb");
        Files files;
        for (const auto& e : fs::directory_iterator(Data())) {
            const std::string name = e.path().filename().string();
            files[std::regex_replace(name, stamped, "$1_STAMP.fdb")] = ReadBytes(e.path().string());
        }
        return files;
    }
};

TEST_P(InterruptedRunTest, PutsTheMachineAsTheFinalStepWould) {
    const CompletionCase& c = GetParam();
    fs::create_directories(Data());
    for (const auto& [name, bytes] : c.before)
        WriteBytes(Data() + name, bytes);
    RunJournalData journal = Journal(c.actions);
    if (c.placed != nullptr && c.byFile) {
        platform::FileIdentity id;
        std::error_code ec;
        ASSERT_TRUE(platform::IdentifyFile(Data() + c.placed, id, ec)) << ec.message();
        if (c.renumbered != Renumbered::kNo) {
            ++id.device;
            journal.run.boot = c.renumbered == Renumbered::kByAReboot ? "a boot before it" : platform::BootId();
        }
        journal.actions.at(1).fields = {{"device", std::to_string(id.device)},
                                        {"inode", std::to_string(id.inode)},
                                        {"size", std::to_string(id.size)}};
    } else if (c.placed != nullptr) {
        fb::DatabaseHeader header;
        std::string error;
        ASSERT_TRUE(fb::ReadDatabaseHeader(Data() + c.placed, header, error)) << error;
        journal.actions.at(1).fields = {{"database", header.Identity()}};
    }
    if (c.placed != nullptr) {
        if (c.rewritten)
            WriteBytes(Data() + c.placed, *c.rewritten);
    }
    WriteBytes(JournalFile(), RunJournal::ToText(journal));

    const InterruptedRun::Completion completion = InterruptedRun::CompleteAtStart(JournalFile());
    const std::string& summary = completion.summary;

    EXPECT_EQ(DataFiles(), c.after);
    // Nothing serves the database: no server of its version is there.
    EXPECT_TRUE(fs::exists(JournalFile()));
    EXPECT_EQ(completion.outcome, InterruptedRun::Outcome::kNotYet);
    EXPECT_NE(summary.find("нет службы сервера Firebird 3"), std::string::npos) << summary;
    // The summary's first lines, up to the outcome, make the headline.
    const std::string headline = "БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\nПрерванная операция "
                                 "\"Оптимизация БД (B/R)\" от 13.12.2026 01:02:03 еще не завершена: программа "
                                 "продолжит ее при следующем запуске";
    EXPECT_EQ(completion.headline, headline);
    EXPECT_NE(summary.find(std::string(86, '.') + "\r\n" + headline + "\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(c.says), std::string::npos) << summary;
    EXPECT_NE(summary.find(c.alsoSays), std::string::npos) << summary;
}

INSTANTIATE_TEST_SUITE_P(
    States, InterruptedRunTest,
    testing::Values(
        // Killed before the source was renamed: nothing to put back.
        CompletionCase{"BeforeTheRename", {}, {{"base.fdb", "S"}}, {{"base.fdb", "S"}},
                       "Исходная БД на месте: "},
        // Killed while the copy was made: the source goes back, the copy goes.
        CompletionCase{"DuringTheCopy", {RunJournal::kRename, RunJournal::kCopy},
                       {{"base_.fdb", "S"}, {"base_clone.fdb", "par"}}, {{"base.fdb", "S"}},
                       "Исходная БД восстановлена из БД \"Переименованная\" в файл "},
        // Killed in the restore: the half-made database is kept as "_bad".
        CompletionCase{"DuringTheRestore", {RunJournal::kRename, RunJournal::kCopy, RunJournal::kGbak},
                       {{"base_.fdb", "S"}, {"base_clone.fdb", "C"}, {"base_fix.fdb", "F"}},
                       {{"base.fdb", "S"}, {"base_bad.fdb", "F"}}, "Сама новая БД сохранена в файле "},
        // An older "_bad" is in the way: nothing is replaced, the new one gets a stamp.
        CompletionCase{"AnOlderBadIsKept", {RunJournal::kRename},
                       {{"base_.fdb", "S"}, {"base_fix.fdb", "F"}, {"base_bad.fdb", "OLD"}},
                       {{"base.fdb", "S"}, {"base_bad.fdb", "OLD"}, {"base_bad_STAMP.fdb", "F"}},
                       "Исходная БД восстановлена из БД \"Переименованная\" в файл "},
        // The final step had put the new database in place: it stays, the
        // source goes to its time-stamped name.
        CompletionCase{"AfterThePlacing",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kNew}, {"base_.fdb", kSource}, {"base_clone.fdb", "C"}},
                       {{"base.fdb", kNew}, {"base_STAMP.fdb", kSource}},
                       "Новая БД уже была на месте исходной: ",
                       "base.fdb"},
        // Served after the placing, the new database grew: it is the same database.
        CompletionCase{"AfterThePlacingTheDatabaseGrew",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kNew}, {"base_.fdb", kSource}},
                       {{"base.fdb", kNewGrown}, {"base_STAMP.fdb", kSource}},
                       "Новая БД уже была на месте исходной: ",
                       "base.fdb",
                       kNewGrown},
        // After the placing, a copy of the source was put over the new
        // database: the same inode, a larger file, and not the new database.
        // Both stay as they are, and the summary names the renamed source.
        CompletionCase{"ACopyOfTheSourceOverTheNewDatabase",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kNew}, {"base_.fdb", kSource}, {"base_clone.fdb", "C"}},
                       {{"base.fdb", kSource}, {"base_.fdb", kSource}},
                       "Исходная БД на месте: ",
                       "base.fdb",
                       kSource,
                       "/base_.fdb: файл "},
        // The undo record was lost (a full disk) after the final step had
        // moved the files back: the file in place is the source, not the
        // new database the placing named.
        CompletionCase{"TheUndoRecordWasLost",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kSource}, {"base_bad.fdb", kNew}},
                       {{"base.fdb", kSource}, {"base_bad.fdb", kNew}},
                       "Исходная БД на месте: ",
                       "base_bad.fdb",
                       std::nullopt,
                       "Сама новая БД сохранена в файле "},
        // Killed after the placing, then the administrator put the source
        // back by hand: it stays the source.
        CompletionCase{"TheSourcePutBackByHand",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kSource}, {"base_new.fdb", kNew}, {"base_clone.fdb", "C"}},
                       {{"base.fdb", kSource}, {"base_new.fdb", kNew}},
                       "Исходная БД на месте: ",
                       "base_new.fdb"},
        // A journal of the previous version names the placed file by its
        // device, inode and size: the new database in place grew since, and
        // after a power failure the next boot numbered its disk anew (a
        // volume, a btrfs subvolume). It is the same file.
        CompletionCase{"AfterThePlacingByAJournalOfThePreviousVersion",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kNew}, {"base_.fdb", kSource}, {"base_clone.fdb", "C"}},
                       {{"base.fdb", kNewGrown}, {"base_STAMP.fdb", kSource}},
                       "Новая БД уже была на месте исходной: ",
                       "base.fdb",
                       kNewGrown,
                       "Сама исходная БД сохранена в файле ",
                       true,
                       Renumbered::kByAReboot},
        // Within one boot a device keeps its number: another one is another file.
        CompletionCase{"InTheSameBootAnotherDeviceIsAnotherFile",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kSource}, {"base_bad.fdb", kNew}},
                       {{"base.fdb", kSource}, {"base_bad.fdb", kNew}},
                       "Исходная БД на месте: ",
                       "base.fdb",
                       std::nullopt,
                       "",
                       true,
                       Renumbered::kWithinThisBoot},
        // A database never shrinks: a smaller file in place of the one named
        // (written over it, the same inode) is not the new database.
        CompletionCase{"ASmallerFileIsNotTheNewDatabase",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kNewGrown}},
                       {{"base.fdb", kNew}},
                       "Исходная БД на месте: ",
                       "base.fdb",
                       kNew,
                       "",
                       true},
        // Its undo record was lost after the final step had moved the files
        // back: the file in place is another one than it named.
        CompletionCase{"TheUndoRecordWasLostByAJournalOfThePreviousVersion",
                       {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", kSource}, {"base_bad.fdb", kNew}},
                       {{"base.fdb", kSource}, {"base_bad.fdb", kNew}},
                       "Исходная БД на месте: ",
                       "base_bad.fdb",
                       std::nullopt,
                       "",
                       true},
        // The placing was refused and undone: the source back is the source.
        CompletionCase{"APlacingUndone", {RunJournal::kRename, RunJournal::kPlace, RunJournal::kPlaceUndone},
                       {{"base.fdb", "S"}, {"base_bad.fdb", "F"}}, {{"base.fdb", "S"}, {"base_bad.fdb", "F"}},
                       "Исходная БД на месте: "}),
    [](const testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

using RunJournalTest = ConverterTest;

TEST_F(RunJournalTest, RecordsEachChangeOnceAndRefusesASecondRun) {
    RunJournal journal(JournalFile());
    RunJournalRun run;
    run.operation = "Оптимизация БД (B/R)";
    run.source = "/d/База.fdb";
    std::string error;
    ASSERT_TRUE(journal.Begin(run, error)) << error;
    EXPECT_TRUE(journal.Record(RunJournal::kServiceStop, {{"service", "TovanKeeper"}}));
    EXPECT_TRUE(journal.Record(RunJournal::kServiceStop, {{"service", "TovanKeeper"}}));
    EXPECT_TRUE(journal.Record(RunJournal::kServiceStop, {{"service", "Other"}}));
    const auto data = RunJournal::Load(JournalFile());
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->run.source, "/d/База.fdb");
    EXPECT_EQ(data->actions.size(), 2u);
    EXPECT_EQ(data->Values(RunJournal::kServiceStop, "service"), (std::vector<std::string>{"TovanKeeper", "Other"}));

    // A journal of an unfinished run keeps a new one from starting.
    RunJournal second(JournalFile());
    EXPECT_FALSE(second.Begin(run, error));
    EXPECT_NE(error.find("Найден журнал незавершенной операции"), std::string::npos) << error;

    journal.Finish();
    EXPECT_FALSE(fs::exists(JournalFile()));
    EXPECT_FALSE(RunJournal::Load(JournalFile()).has_value());
}

// A record is on disk before its action is made: one whose rename into the
// journal's name cannot be flushed is refused, and says why.
TEST_F(RunJournalTest, ARecordWhoseFolderCannotBeFlushedIsRefused) {
    RunJournal journal(JournalFile());
    std::string error;
    ASSERT_TRUE(journal.Begin(RunJournalRun{}, error)) << error;
    const testsupport::FaultShim shim(testsupport::Fault::FsyncFails, layout_.programDir);
    EXPECT_FALSE(journal.Record(RunJournal::kServiceStop, {{"service", "TovanKeeper"}}));
    EXPECT_GT(shim.Hits(), 0) << "the fault was never met";
    EXPECT_EQ(journal.LastError(), "Ошибка записи журнала выполнения " + JournalFile() + ": " +
                                       "ошибка ввода-вывода");
}

// What the journal holds in memory is what its file holds: a record that
// reached the file but not the disk stays in both, and is flushed with the
// next one. A journal whose start could not be flushed is not left for the
// next run to find, which would otherwise refuse to start.
TEST_F(RunJournalTest, AWriteNotFlushedLeavesTheJournalAsItsFileIs) {
    std::string error;
    {
        RunJournal journal(JournalFile());
        const testsupport::FaultShim shim(testsupport::Fault::FsyncFails, layout_.programDir);
        EXPECT_FALSE(journal.Begin(RunJournalRun{}, error));
        EXPECT_GT(shim.Hits(), 0) << "the fault was never met";
        EXPECT_FALSE(journal.IsOpen());
    }
    EXPECT_FALSE(fs::exists(JournalFile()));

    RunJournal journal(JournalFile());
    ASSERT_TRUE(journal.Begin(RunJournalRun{}, error)) << error;
    {
        const testsupport::FaultShim shim(testsupport::Fault::FsyncFails, layout_.programDir);
        EXPECT_FALSE(journal.Record(RunJournal::kServiceStop, {{"service", "TovanKeeper"}}));
    }
    EXPECT_EQ(RunJournal::Load(JournalFile())->actions.size(), 1u);
    EXPECT_TRUE(journal.Record(RunJournal::kServiceStop, {{"service", "Other"}}));
    EXPECT_EQ(RunJournal::Load(JournalFile())->Values(RunJournal::kServiceStop, "service"),
              (std::vector<std::string>{"TovanKeeper", "Other"}));
}

// A journal of a program that still runs is not touched; the same pid and
// start time of another boot name another program.
TEST_F(RunJournalTest, OnlyALiveOwnerOfThisBootKeepsItsJournal) {
    RunJournalData live;
    live.run.pid = platform::CurrentProcessId();
    live.run.pidStart = platform::ReadProcStat(live.run.pid)->startTime;
    live.run.boot = platform::BootId();
    WriteBytes(JournalFile(), RunJournal::ToText(live));
    const InterruptedRun::Completion untouched = InterruptedRun::CompleteAtStart(JournalFile());
    EXPECT_EQ(untouched.outcome, InterruptedRun::Outcome::kNone);
    EXPECT_EQ(untouched.summary, "");
    EXPECT_TRUE(fs::exists(JournalFile()));

    live.run.boot = "a boot before the last power failure";
    WriteBytes(JournalFile(), RunJournal::ToText(live));
    EXPECT_NE(InterruptedRun::CompleteAtStart(JournalFile()).outcome, InterruptedRun::Outcome::kNone);
}

// A gbak group of the dead run whose leader has ended but is not reaped yet:
// nothing is ended and nothing said of it.
TEST_F(RunJournalTest, AZombieOfTheDeadRunIsNotEnded) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setpgid(0, 0);
        ::_exit(0);
    }
    std::optional<platform::ProcStat> stat;
    for (int i = 0; i < 1000 && (!(stat = platform::ReadProcStat(child)) || stat->state != 'Z' || stat->pgid != child);
         ++i)
        ::usleep(5000);
    ASSERT_TRUE(stat && stat->state == 'Z' && stat->pgid == child);
    RunJournalData dead;
    dead.run.pid = 999999;
    dead.run.source = layout_.programDir + "base.fdb";
    WriteBytes(dead.run.source, "S");
    dead.actions.push_back({RunJournal::kGbak,
                            {{"pgid", std::to_string(child)},
                             {"start", std::to_string(stat->startTime)},
                             {"boot", platform::BootId()}}});
    WriteBytes(JournalFile(), RunJournal::ToText(dead));

    EXPECT_NE(InterruptedRun::CompleteAtStart(JournalFile()).summary, "");
    EXPECT_TRUE(LoggedStarting("Info: InterruptedRun.Complete: Завершается процесс").empty());
    EXPECT_TRUE(LoggedStarting("Error: InterruptedRun.Complete: Процесс").empty());
    ::waitpid(child, nullptr, 0);
}

// A journal that cannot be read completes nothing and renames nothing: it
// is set aside under a time-stamped name, so that the next start and the
// next run are not blocked, and the summary says what it still tells and
// what to do by hand.
struct UnreadableCase {
    const char* name;
    std::function<std::string(const std::string& whole)> damage; // the text left of a whole journal
    std::vector<std::string> says;                                // lines of the summary
    bool namesTheFiles = true; // the source and its renamed name are still in it
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

// A journal set aside: the run's files, and what the next start and run do.
class SetAsideJournal : public RunJournalTest {
protected:
    std::string Data() const { return Root() + "data/"; }

    // A run killed while it copied the renamed source, which had stopped two services.
    RunJournalData KilledInTheCopy() const {
        RunJournalData d;
        d.run.operation = "Оптимизация БД (B/R)";
        d.run.started = "13.12.2026 01:02:03";
        d.run.pid = 999999;
        d.run.source = Data() + "base.fdb";
        d.run.renamed = Data() + "base_.fdb";
        d.actions = {{RunJournal::kServiceStop, {{"service", "TovanKeeper"}}},
                     {RunJournal::kServiceStop, {{"service", "Tovan \"Sync\""}}},
                     {RunJournal::kRename, {{"from", d.run.source}, {"to", d.run.renamed}}},
                     {RunJournal::kCopy, {{"from", d.run.renamed}, {"to", Data() + "base_clone.fdb"}}}};
        return d;
    }

    std::vector<std::string> DataFiles() const {
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(Data()))
            files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // The journal is kept as it was, under a name of its own, the summary
    // says where, and neither the next start nor the next run is blocked.
    void ExpectSetAside(const std::string& summary, const std::string& text) {
        EXPECT_FALSE(fs::exists(JournalFile()));
        std::vector<std::string> kept;
        for (const auto& e : fs::directory_iterator(layout_.programDir))
            if (std::regex_match(e.path().filename().string(),
                                 std::regex("dbconvertor_[0-9]{8}_[0-9]{6}\\.journal")))
                kept.push_back(e.path().string());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(ReadBytes(kept.front()) == text);
        EXPECT_NE(summary.find("Журнал сохранен в файле " + kept.front() + "\r\n"), std::string::npos) << summary;
        EXPECT_EQ(InterruptedRun::CompleteAtStart(JournalFile()).summary, "");
        RunJournal next(JournalFile());
        std::string error;
        EXPECT_TRUE(next.Begin(RunJournalRun{}, error)) << error;
    }
};

class UnreadableJournal : public SetAsideJournal, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableJournal, IsSetAsideWithWhatItStillSays) {
    fs::create_directories(Data());
    WriteBytes(Data() + "base_.fdb", "S");
    WriteBytes(Data() + "base_clone.fdb", "C");
    const RunJournalData d = KilledInTheCopy();
    const std::string damaged = GetParam().damage(RunJournal::ToText(d));
    WriteBytes(JournalFile(), damaged);

    const InterruptedRun::Completion completion = InterruptedRun::CompleteAtStart(JournalFile());
    const std::string& summary = completion.summary;

    EXPECT_EQ(completion.outcome, InterruptedRun::Outcome::kByHand);
    EXPECT_TRUE(completion.headline.ends_with(" не завершена, ее нужно завершить вручную")) << completion.headline;
    for (const std::string& line : GetParam().says)
        EXPECT_NE(summary.find(line + "\r\n"), std::string::npos) << line << "\n" << summary;
    const std::string where =
        "Исходная БД находится в файле " + d.run.renamed + ": переименуйте его в " + d.run.source + "\r\n";
    EXPECT_EQ(summary.find(where) != std::string::npos, GetParam().namesTheFiles) << summary;
    // In the program's words, saying where the journal went; a library's
    // words (a parse error) go to the log only.
    EXPECT_NE(completion.headline.find("Журнал выполнения " + JournalFile() + " не читается: он сохранен в файле " +
                                       layout_.programDir + "dbconvertor_"),
              std::string::npos)
        << completion.headline;
    EXPECT_EQ(summary.find("parse_error"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("json"), std::string::npos) << summary;
    // Nothing is renamed on a guess, nothing deleted.
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"base_.fdb", "base_clone.fdb"}));
    ExpectSetAside(summary, damaged);
}

const std::vector<std::string> kWhatItSays = {
    "БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.",
    "Прерванная операция \"Оптимизация БД (B/R)\" от 13.12.2026 01:02:03 не завершена, ее нужно завершить вручную",
    "Операция останавливала службы: TovanKeeper, Tovan \"Sync\". Запустите их, когда БД будет на месте",
    "Журнал прочитан не полностью, операция могла остановить и другие службы: проверьте службы программ, "
    "работающих с БД, и запустите остановленные, когда БД будет на месте",
    "Журнал не говорит, какие службы остановила операция: проверьте службы программ, работающих с БД, и "
    "запустите остановленные, когда БД будет на месте"};

INSTANTIATE_TEST_SUITE_P(
    Damaged, UnreadableJournal,
    testing::Values(
        // Cut in the middle of its actions: the run's facts and the services come first.
        UnreadableCase{"Cut",
                       [](const std::string& whole) { return whole.substr(0, whole.find("\"rename\"") + 4); },
                       {kWhatItSays[0], kWhatItSays[1], kWhatItSays[2], kWhatItSays[3]}},
        // Written by a newer version of the program, read after a downgrade.
        UnreadableCase{"OfANewerFormat",
                       [](const std::string& whole) {
                           return std::regex_replace(whole, std::regex("\"format\": 1"), "\"format\": 2");
                       },
                       {kWhatItSays[0], kWhatItSays[1], kWhatItSays[2], kWhatItSays[3]}},
        UnreadableCase{"Empty", [](const std::string&) { return std::string(); },
                       {"БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.",
                        "Прерванная операция не завершена, ее нужно завершить вручную",
                        "Имя файла БД в журнале не найдено: верните исходной БД ее имя (операция переименовывает ее, "
                        "добавляя к имени \"_\")",
                        kWhatItSays[4]},
                       false},
        UnreadableCase{"Garbage", [](const std::string&) { return std::string("\x01\"source\": \x7f garbage"); },
                       {"Имя файла БД в журнале не найдено: верните исходной БД ее имя (операция переименовывает ее, "
                        "добавляя к имени \"_\")",
                        kWhatItSays[4]},
                       false}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// The files the journal names are gone: the administrator moved the renamed
// database elsewhere (and told the product its new place). No start could
// complete the run: the journal is set aside like an unreadable one, and the
// summary says where the database was, its renamed name and the stopped
// services. Nothing else is touched.
TEST_F(SetAsideJournal, OfARunWhoseFilesAreGone) {
    fs::create_directories(Data());
    WriteBytes(Data() + "base_clone.fdb", "C");
    const std::string text = RunJournal::ToText(KilledInTheCopy());
    WriteBytes(JournalFile(), text);

    const InterruptedRun::Completion completion = InterruptedRun::CompleteAtStart(JournalFile());
    const std::string& summary = completion.summary;

    EXPECT_EQ(completion.outcome, InterruptedRun::Outcome::kByHand);
    EXPECT_EQ(completion.headline, kWhatItSays[0] + "\r\nФайлы БД прерванной операции не найдены в папке " + Data() +
                                       ", завершить ее при запуске нельзя\r\n" + kWhatItSays[1]);
    for (const std::string& line :
         {"Файлы БД прерванной операции не найдены в папке " + Data() + ", завершить ее при запуске нельзя",
          kWhatItSays[0], kWhatItSays[1],
          "БД была в файле " + Data() + "base.fdb, операция переименовывает его в " + Data() +
              "base_.fdb, но нет ни того, ни другого файла: если БД перенесена, проверьте, что программы работают "
              "с ней на новом месте, иначе найдите исходную БД и верните ей имя " + Data() + "base.fdb",
          kWhatItSays[2]})
        EXPECT_NE(summary.find(line + "\r\n"), std::string::npos) << line << "\n" << summary;
    EXPECT_EQ(summary.find("Журнал прочитан не полностью"), std::string::npos) << summary;
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"base_clone.fdb"}));
    ExpectSetAside(summary, text);
}

// The final step had placed the new database, and the file under the
// source's name cannot be told for it or for the source: its header cannot
// be read, or the journal names the new database by nothing. Nothing is
// guessed: the journal is set aside with what may be where and what to do,
// and every file stays as it is (the services it stopped too).
struct UndecidedCase {
    const char* name;
    std::string inPlace;               // the file under the source's name
    std::map<std::string, std::string> recorded; // of the placing
    // The reason, after "...новая или исходная БД в файле <source>: ".
    std::function<std::string(const std::string& source)> why;
};

void PrintTo(const UndecidedCase& c, std::ostream* os) { *os << c.name; }

class UndecidedPlacing : public SetAsideJournal, public testing::WithParamInterface<UndecidedCase> {};

TEST_P(UndecidedPlacing, IsSetAsideWithWhatMayBeWhere) {
    const UndecidedCase& c = GetParam();
    fs::create_directories(Data());
    const Files before = {{"base.fdb", c.inPlace}, {"base_.fdb", kSource}, {"base_bad.fdb", kNew}};
    for (const auto& [name, bytes] : before)
        WriteBytes(Data() + name, bytes);
    RunJournalData d = KilledInTheCopy();
    d.run.bad = Data() + "base_bad.fdb";
    d.actions.push_back({RunJournal::kPlace, c.recorded});
    const std::string text = RunJournal::ToText(d);
    WriteBytes(JournalFile(), text);

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    for (const std::string& line :
         {"Не удалось определить, новая или исходная БД в файле " + Data() + "base.fdb: " + c.why(Data() + "base.fdb"),
          kWhatItSays[0],
          kWhatItSays[1],
          "Операция уже ставила новую БД на место исходной: в файле " + Data() +
              "base.fdb может быть как новая БД, так и исходная",
          "В файле " + Data() + "base_.fdb может быть исходная БД",
          "В файле " + Data() + "base_bad.fdb может быть новая БД",
          "Файлы оставлены как есть. Определите по дате создания БД (gstat -h), какая БД в каком файле: под именем " +
              Data() + "base.fdb должна остаться одна из них, другую сохраните под другим именем",
          kWhatItSays[2]})
        EXPECT_NE(summary.find(line + "\r\n"), std::string::npos) << line << "\n" << summary;
    EXPECT_EQ(summary.find("Исходная БД на месте"), std::string::npos) << summary;
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"base.fdb", "base_.fdb", "base_bad.fdb"}));
    for (const auto& [name, bytes] : before)
        EXPECT_TRUE(ReadBytes(Data() + name) == bytes) << name;
    ExpectSetAside(summary, text);
}

INSTANTIATE_TEST_SUITE_P(
    Placed, UndecidedPlacing,
    testing::Values(UndecidedCase{"AHeaderThatCannotBeRead",
                                  "no header",
                                  {{"database", "13.12.2026 08:53:52.8640"}},
                                  [](const std::string& source) {
                                      return "Файл " + source +
                                             " не является базой данных Firebird: нет страницы заголовка";
                                  }},
                    UndecidedCase{"ANewDatabaseTheJournalDoesNotName", kNew, {},
                                  [](const std::string&) {
                                      return std::string("журнал не говорит, по каким признакам узнать новую БД");
                                  }}),
    [](const testing::TestParamInfo<UndecidedCase>& info) { return std::string(info.param.name); });

// Not gone, out of reach for now: the folder itself is not there, or it is
// there without any of the run's files (a disk not mounted yet behind its
// empty mount point, or the folder or files moved for good). The journal
// waits for the next start and says so from its first line on; it says where
// the source is inside a folder that was moved, and a new run refused
// because of the journal says the same (a restart alone cannot help).
struct AwayCase {
    const char* name;
    std::vector<RunJournalAction> actions; // after the service stops
    std::string says;                      // with <data> for the folder
};

void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

// The case, and whether the folder is there but empty.
using AwayParam = std::tuple<AwayCase, bool>;

class FolderAway : public SetAsideJournal, public testing::WithParamInterface<AwayParam> {};

TEST_P(FolderAway, TheJournalWaitsAndSaysWhereTheSourceIs) {
    const auto& [c, empty] = GetParam();
    if (empty)
        fs::create_directories(Data());
    RunJournalData d = KilledInTheCopy();
    d.run.fresh = Data() + "base_fix.fdb";
    d.actions.resize(2);
    for (RunJournalAction a : c.actions) {
        for (auto& [field, value] : a.fields)
            value = std::regex_replace(value, std::regex("<data>"), Data());
        d.actions.push_back(a);
    }
    const std::string text = RunJournal::ToText(d);
    WriteBytes(JournalFile(), text);
    std::string says = std::regex_replace(c.says, std::regex("<data>"), Data());
    if (empty) {
        says = std::regex_replace(says, std::regex("Если папка перенесена или переименована"),
                                  "Если файлы БД перенесены намеренно");
        says = std::regex_replace(says, std::regex(" в ней"), "");
    }
    const std::string guidance = "Укажите программам новое место БД и переименуйте журнал " + JournalFile() +
                                 (empty ? ": пока он на месте, программа ждет файлы БД и новая операция не начнется"
                                        : ": пока он на месте, программа ждет папку и новая операция не начнется");
    const std::string away =
        empty ? "Файлы БД прерванной операции не найдены в папке " + Data() +
                    ". Вероятно, это диск, который еще не подключен: подключите его, программа завершит операцию "
                    "при следующем запуске"
              : "Папка " + Data() + " недоступна. Если это диск, который еще не подключен, подключите его: "
                                    "программа завершит операцию при следующем запуске";

    const InterruptedRun::Completion completion = InterruptedRun::CompleteAtStart(JournalFile());
    const std::string& summary = completion.summary;

    EXPECT_EQ(completion.outcome, InterruptedRun::Outcome::kNotYet);
    EXPECT_EQ(completion.headline, "БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\nПрерванная операция "
                                   "\"Оптимизация БД (B/R)\" от 13.12.2026 01:02:03 еще не завершена: программа "
                                   "продолжит ее при следующем запуске");
    EXPECT_TRUE(ReadBytes(JournalFile()) == text);
    for (const std::string& line :
         {std::string("Прерванная операция \"Оптимизация БД (B/R)\" от 13.12.2026 01:02:03 еще не завершена: "
                      "программа продолжит ее при следующем запуске"),
          std::string("БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ."),
          away, says + ". " + guidance})
        EXPECT_NE(summary.find(line + "\r\n"), std::string::npos) << line << "\n" << summary;
    EXPECT_EQ(summary.find("завершена при запуске программы"), std::string::npos) << summary;

    RunJournal next(JournalFile());
    std::string error;
    EXPECT_FALSE(next.Begin(RunJournalRun{}, error));
    EXPECT_NE(error.find(says + ". " + guidance), std::string::npos) << error;
    EXPECT_EQ(error.find("Перезапустите программу"), std::string::npos) << error;
    if (empty) {
        EXPECT_TRUE(fs::is_empty(Data()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folder, FolderAway,
    testing::Combine(testing::Values(
        AwayCase{"BeforeTheRename",
                 {},
                 "Если папка перенесена или переименована, исходная БД осталась в ней в файле \"base.fdb\""},
        AwayCase{"InTheCopy",
                 {{RunJournal::kRename, {{"from", "<data>base.fdb"}, {"to", "<data>base_.fdb"}}},
                  {RunJournal::kCopy, {{"from", "<data>base_.fdb"}, {"to", "<data>base_clone.fdb"}}}},
                 "Если папка перенесена или переименована, исходная БД находится в ней в файле \"base_.fdb\" "
                 "(операция добавила \"_\" к ее имени): верните ему имя \"base.fdb\""},
        AwayCase{"AfterThePlacing",
                 {{RunJournal::kRename, {{"from", "<data>base.fdb"}, {"to", "<data>base_.fdb"}}},
                  {RunJournal::kPlace, {{"database", "13.12.2026 01:02:03.0000"}}},
                  {RunJournal::kRename, {{"from", "<data>base_.fdb"}, {"to", "<data>base_20261213_010203.fdb"}}}},
                 "Если папка перенесена или переименована, исходная БД находится в ней в файле "
                 "\"base_20261213_010203.fdb\" (операция добавила \"_\" к ее имени), а в файле \"base.fdb\" новая "
                 "БД (если его нет, новая БД в файле \"base_fix.fdb\"): под именем \"base.fdb\" должна остаться "
                 "одна из них"}),
                     testing::Bool()),
    [](const testing::TestParamInfo<AwayParam>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_EmptyFolder" : "");
    });

// Cut after the placing: under the source's name may be the new database,
// under the "_" name the source; the summary names both. Whether the
// database works is judged by its port, when the journal still tells it:
// here nothing serves it.
TEST_F(SetAsideJournal, ACutJournalOfARunThatPlacedNamesTheRenamedSource) {
    fs::create_directories(Data());
    WriteBytes(Data() + "base.fdb", "N");
    WriteBytes(Data() + "base_.fdb", "S");
    RunJournalData d = KilledInTheCopy();
    d.run.portOld = std::to_string(testsupport::FreeTcpPort());
    d.actions.push_back({RunJournal::kPlace, {{"database", "13.12.2026 01:02:03.0000"}}});
    const std::string whole = RunJournal::ToText(d);
    for (const bool portTold : {true, false}) {
        SCOPED_TRACE(portTold ? "the port told" : "the port cut off");
        const std::string cut = portTold ? whole.substr(0, whole.find("\"place\"") + 4)
                                         : whole.substr(0, whole.find("\"portOld\""));
        WriteBytes(JournalFile(), cut);

        const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

        EXPECT_NE(summary.find("Файл БД " + d.run.source + " на месте\r\nВ файле " + d.run.renamed +
                               " может быть исходная БД (операция добавляет \"_\" к ее имени), а в файле " +
                               d.run.source + " новая: определите по дате создания БД (gstat -h), какая БД в каком "
                               "файле\r\n"),
                  std::string::npos)
            << summary;
        EXPECT_EQ(summary.find("БАЗА ДАННЫХ НЕ РАБОТАЕТ") != std::string::npos, portTold) << summary;
        EXPECT_EQ(DataFiles(), (std::vector<std::string>{"base.fdb", "base_.fdb"}));
        for (const auto& e : fs::directory_iterator(layout_.programDir))
            if (e.path().extension() == ".journal")
                fs::remove(e.path());
    }
}

// A start that completes a run records each rename in the journal before it
// makes it: one that cannot record it does not rename, and a start killed
// after a rename leaves the next one where the file went.
class RecoveryRenames : public SetAsideJournal {
protected:
    // Killed with the source renamed: the start puts its name back.
    RunJournalData KilledWithTheSourceRenamed() const {
        RunJournalData d = KilledInTheCopy();
        d.actions.pop_back();
        d.run.fbNumOld = d.run.fbNumNew = 3;
        return d;
    }
};

TEST_F(RecoveryRenames, ARenameTheJournalCannotRecordIsNotMade) {
    fs::create_directories(Data());
    WriteBytes(Data() + "base_.fdb", "S");
    WriteBytes(JournalFile(), RunJournal::ToText(KilledWithTheSourceRenamed()));
    std::string summary;
    {
        const testsupport::FaultShim unflushed(testsupport::Fault::FsyncFails, JournalFile());
        summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;
    }
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"base_.fdb"}));
    EXPECT_NE(summary.find("Ошибка переименования файла " + Data() + "base_.fdb в " + Data() +
                           "base.fdb: переименование не записано в журнал выполнения\r\n"),
              std::string::npos)
        << summary;

    summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"base.fdb"}));
    const std::optional<RunJournalData> kept = RunJournal::Load(JournalFile());
    ASSERT_TRUE(kept.has_value()); // nothing serves the database here: the journal stays
    EXPECT_EQ(journaladvice::NameNow(*kept, Data() + "base_.fdb"), Data() + "base.fdb");
}

// A program holds the renamed source (it attached after the rename): its
// name goes back all the same, as only a name is restored, and the summary
// says the source is back.
TEST_F(RecoveryRenames, ANameGoesBackWhoeverHoldsTheFile) {
    fs::create_directories(Data());
    WriteBytes(Data() + "base_.fdb", "S");
    WriteBytes(JournalFile(), RunJournal::ToText(KilledWithTheSourceRenamed()));
    testsupport::HelperProcess holder = testsupport::HelperProcess::Helper("flock", {Data() + "base_.fdb"});
    ASSERT_TRUE(holder.WaitReady());

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"base.fdb"}));
    EXPECT_NE(summary.find("Исходная БД восстановлена из БД \"Переименованная\" в файл " + Data() + "base.fdb\r\n"),
              std::string::npos)
        << summary;
}

// Killed after it had moved the renamed source to its kept name: the next
// start still names the kept file, as every summary does.
TEST_F(RecoveryRenames, TheNextStartNamesTheSourceKeptByAStartThatWasKilled) {
    fs::create_directories(Data());
    WriteBytes(Data() + "base.fdb", kNew);
    const std::string kept = Data() + "base_20261213_010203.fdb";
    WriteBytes(kept, kSource);
    RunJournalData d = KilledWithTheSourceRenamed();
    fb::DatabaseHeader header;
    std::string error;
    ASSERT_TRUE(fb::ReadDatabaseHeader(d.run.source, header, error)) << error;
    d.actions.push_back({RunJournal::kPlace, {{"database", header.Identity()}}});
    d.actions.push_back({RunJournal::kRename, {{"from", d.run.renamed}, {"to", kept}}});
    WriteBytes(JournalFile(), RunJournal::ToText(d));

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    EXPECT_NE(summary.find("Сама исходная БД сохранена в файле " + kept + "\r\n"), std::string::npos) << summary;
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"base.fdb", "base_20261213_010203.fdb"}));
}

// The services the dead run stopped: a stop still under way is waited out
// and the start tried again; the summary names a service it owes a start
// that does not run, and one that is no more.
struct OwedServiceCase {
    const char* name;
    const char* args; // of the helper service; nullptr: none installed
    bool stopPending; // the dead run's stop of it is still under way
    bool disabled;    // set so that it cannot start
    bool running;     // afterwards
    std::string says;
};

void PrintTo(const OwedServiceCase& c, std::ostream* os) { *os << c.name; }

// A journal of a dead run that had stopped one service, completed.
class OwingJournalTest : public ServiceTest {
protected:
    std::string Journal() const { return layout_.programDir + "dbconvertor.journal"; }
    // The summary.
    std::string CompleteOwing(const std::string& service) const {
        RunJournalData d;
        d.run.pid = 999999;
        d.run.source = Root() + "base.fdb";
        d.run.fbNumOld = d.run.fbNumNew = 3;
        WriteBytes(d.run.source, "S");
        d.actions.push_back({RunJournal::kServiceStop, {{"service", service}}});
        WriteBytes(Journal(), RunJournal::ToText(d));
        return InterruptedRun::CompleteAtStart(Journal()).summary;
    }
};

class OwedService : public OwingJournalTest, public testing::WithParamInterface<OwedServiceCase> {};

TEST_P(OwedService, IsStartedOrNamed) {
    const OwedServiceCase& c = GetParam();
    const std::string name = "TovanKeeper";
    if (c.args != nullptr) {
        InstallHelper(name, c.args);
        ASSERT_EQ(Start(name, 10).State, TJclServiceState::ssRunning);
        ASSERT_EQ(T_Service::ServiceStop(name, 0, false, c.stopPending ? 0 : 10).Error, "");
        if (c.stopPending) {
            ASSERT_EQ(T_Service::ServiceByName(name).State, TJclServiceState::ssStopPending);
        }
        if (c.disabled) {
            ASSERT_TRUE(T_Service::ServiceStartTypeSet(name, TJclServiceStartType::sstDisabled));
        }
    }
    const std::string summary = CompleteOwing(name);

    EXPECT_EQ(T_Service::ServiceByName(name).State == TJclServiceState::ssRunning, c.running);
    EXPECT_NE(summary.find(c.says + "\r\n"), std::string::npos) << summary;
    // No server serves the database here: the journal stays in any case.
    EXPECT_TRUE(fs::exists(Journal()));
    EXPECT_NE(summary.find(" еще не завершена: программа продолжит ее при следующем запуске\r\n"),
              std::string::npos)
        << summary;
}

INSTANTIATE_TEST_SUITE_P(
    Services, OwedService,
    testing::Values(OwedServiceCase{"StillStopping", "--stop-delay 3000", true, false, true,
                                    "Все остановленные службы запущены"},
                    OwedServiceCase{"Disabled", "", false, true, false,
                                    " сохранен для следующего запуска: не запущены службы TovanKeeper"},
                    OwedServiceCase{"NoMore", nullptr, false, false, false, "Служба TovanKeeper не найдена в списке служб."}),
    [](const testing::TestParamInfo<OwedServiceCase>& info) { return std::string(info.param.name); });

// While the database is not under its name (its folder away), a program of
// the product is not started: it would attach to whatever the server still
// holds open. The summary says why; the next start starts it.
TEST_F(OwingJournalTest, AProductServiceWaitsForItsDatabase) {
    const std::string name = "TovanKeeper";
    InstallHelper(name, "");
    RunJournalData d;
    d.run.pid = 999999;
    d.run.source = Root() + "away/base.fdb";
    d.run.renamed = Root() + "away/base_.fdb";
    d.run.fbNumOld = d.run.fbNumNew = 3;
    d.actions = {{RunJournal::kServiceStop, {{"service", name}}},
                 {RunJournal::kRename, {{"from", d.run.source}, {"to", d.run.renamed}}}};
    WriteBytes(Journal(), RunJournal::ToText(d));

    const std::string summary = InterruptedRun::CompleteAtStart(Journal()).summary;

    EXPECT_NE(T_Service::ServiceByName(name).State, TJclServiceState::ssRunning);
    EXPECT_NE(summary.find("Служба " + name + " не запускается, пока БД не на месте: файла " + d.run.source +
                           " нет\r\n"),
              std::string::npos)
        << summary;
    EXPECT_TRUE(fs::exists(Journal()));

    fs::create_directories(Root() + "away");
    WriteBytes(d.run.renamed, "S");
    InterruptedRun::CompleteAtStart(Journal());
    EXPECT_EQ(T_Service::ServiceByName(name).State, TJclServiceState::ssRunning);
    T_Service::ServiceStop(name, 0, false, 10);
}

// How often the recovery asks for a start: one the manager refuses for good
// (disabled) is not asked again, whatever state the service is in; one
// refused for a reason that may pass is, up to three times. Here that is a
// program busy being written, which its supervisor cannot run (1359).
struct StartAttemptsCase {
    const char* name;
    bool disabled;
    bool paused; // left paused by someone else: neither stopped nor on its way
    bool busy;   // its program held open for writing
    int attempts;
    const char* refusal;
    const char* says; // the summary's line on it
};

void PrintTo(const StartAttemptsCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kDisabled =
    "Служба TovanKeeper отключена. Включите ее в диспетчере служб: тип запуска \"Автоматически\" или \"Вручную\".";

class StartAttempts : public OwingJournalTest, public testing::WithParamInterface<StartAttemptsCase> {};

TEST_P(StartAttempts, FollowTheRefusal) {
    const StartAttemptsCase& c = GetParam();
    const std::string name = "TovanKeeper", program = Root() + "keeper";
    fs::copy_file(Helper(), program);
    ASSERT_TRUE(T_Service::ServiceInstall(name, "", "", "", "\"" + program + "\" service"));
    if (c.disabled) {
        ASSERT_TRUE(T_Service::ServiceStartTypeSet(name, TJclServiceStartType::sstDisabled));
    }
    if (c.paused) {
        HoldInState(name, platform::ServiceState::Paused);
        ASSERT_EQ(T_Service::ServiceByName(name).State, TJclServiceState::ssPaused);
    }
    std::error_code ec;
    const platform::UniqueFd writer = c.busy ? platform::OpenFd(program, O_WRONLY, 0, ec) : platform::UniqueFd();
    ASSERT_EQ(static_cast<bool>(writer), c.busy) << ec.message();

    const std::string summary = CompleteOwing(name);

    const std::string asked = "Info: InterruptedRun.Complete: Запуск службы " + name;
    int attempts = 0;
    for (const std::string& line : LogTail())
        attempts += line.find(asked) != std::string::npos;
    EXPECT_EQ(attempts, c.attempts);
    // The system's words in the log only, the program's in the summary.
    EXPECT_TRUE(AnyLineHas(LogTail(), "System Error.  " + std::string(c.refusal)));
    EXPECT_EQ(summary.find("System Error"), std::string::npos) << summary;
    EXPECT_NE(T_Service::ServiceByName(name).State, TJclServiceState::ssRunning);
    EXPECT_TRUE(fs::exists(Journal()));
    EXPECT_NE(summary.find(std::string(c.says) + "\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(" сохранен для следующего запуска: не запущены службы " + name + "\r\n"),
              std::string::npos)
        << summary;
}

INSTANTIATE_TEST_SUITE_P(
    Services, StartAttempts,
    testing::Values(StartAttemptsCase{"Disabled", true, false, false, 1, "Code: 1058.", kDisabled},
                    StartAttemptsCase{"DisabledWhilePaused", true, true, false, 1, "Code: 1058.", kDisabled},
                    StartAttemptsCase{"ProgramBusy", false, false, true, 3, "Code: 1359.",
                                      "Служба TovanKeeper не запущена: ее состояние \"Остановлена\"."}),
    [](const testing::TestParamInfo<StartAttemptsCase>& info) { return std::string(info.param.name); });

} // namespace
