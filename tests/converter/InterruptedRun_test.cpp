// The completion of a run that ended without its final step, from the
// journal it left, for each state its files can be in (an optimisation: no
// server changes hands), and the journal itself.
#include "converter/InterruptedRun.h"
#include "converter/RunJournal.h"
#include "framework/platform/Process.h"
#include "framework/platform/Processes.h"
#include "tests/converter/ConverterFixture.h"

#include <filesystem>
#include <map>
#include <regex>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

using Files = std::map<std::string, std::string>; // name in the data folder -> bytes

struct CompletionCase {
    const char* name;
    std::vector<const char*> actions; // recorded before the program died
    Files before;
    Files after; // a time-stamped name reads "<stem>_STAMP.fdb"
    bool completed;
    std::string says; // a line of the summary
};

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class InterruptedRunTest : public ConverterTest, public testing::WithParamInterface<CompletionCase> {
protected:
    std::string Data() const { return Root() + "data/"; }
    std::string JournalFile() const { return layout_.programDir + "dbconvertor.journal"; }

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
    WriteBytes(JournalFile(), RunJournal::ToText(Journal(c.actions)));

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile());

    EXPECT_EQ(DataFiles(), c.after);
    EXPECT_EQ(fs::exists(JournalFile()), !c.completed);
    EXPECT_NE(summary.find("Прерванная операция \"Оптимизация БД (B/R)\" от 13.12.2026 01:02:03 завершена при "
                           "запуске программы\r\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find(c.says), std::string::npos) << summary;
    EXPECT_EQ(summary.find("БАЗА ДАННЫХ НЕ РАБОТАЕТ") == std::string::npos, c.completed) << summary;
}

INSTANTIATE_TEST_SUITE_P(
    States, InterruptedRunTest,
    testing::Values(
        // Killed before the source was renamed: nothing to put back.
        CompletionCase{"BeforeTheRename", {}, {{"base.fdb", "S"}}, {{"base.fdb", "S"}}, true,
                       "Исходная БД на месте: "},
        // Killed while the copy was made: the source goes back, the copy goes.
        CompletionCase{"DuringTheCopy", {RunJournal::kRename, RunJournal::kCopy},
                       {{"base_.fdb", "S"}, {"base_clone.fdb", "par"}}, {{"base.fdb", "S"}}, true,
                       "Исходная БД восстановлена из БД \"Переименованная\" в файл "},
        // Killed in the restore: the half-made database is kept as "_bad".
        CompletionCase{"DuringTheRestore", {RunJournal::kRename, RunJournal::kCopy, RunJournal::kGbak},
                       {{"base_.fdb", "S"}, {"base_clone.fdb", "C"}, {"base_fix.fdb", "F"}},
                       {{"base.fdb", "S"}, {"base_bad.fdb", "F"}}, true, "Сама новая БД сохранена в файле "},
        // An older "_bad" is in the way: nothing is replaced, the new one gets a stamp.
        CompletionCase{"AnOlderBadIsKept", {RunJournal::kRename},
                       {{"base_.fdb", "S"}, {"base_fix.fdb", "F"}, {"base_bad.fdb", "OLD"}},
                       {{"base.fdb", "S"}, {"base_bad.fdb", "OLD"}, {"base_bad_STAMP.fdb", "F"}}, true,
                       "Исходная БД восстановлена из БД \"Переименованная\" в файл "},
        // The final step had put the new database in place: it stays, the
        // source goes to its time-stamped name.
        CompletionCase{"AfterThePlacing", {RunJournal::kRename, RunJournal::kPlace},
                       {{"base.fdb", "N"}, {"base_.fdb", "S"}, {"base_clone.fdb", "C"}},
                       {{"base.fdb", "N"}, {"base_STAMP.fdb", "S"}}, true, "Новая БД уже была на месте исходной: "},
        // The placing was refused and undone: the source back is the source.
        CompletionCase{"APlacingUndone", {RunJournal::kRename, RunJournal::kPlace, RunJournal::kPlaceUndone},
                       {{"base.fdb", "S"}, {"base_bad.fdb", "F"}}, {{"base.fdb", "S"}, {"base_bad.fdb", "F"}}, true,
                       "Исходная БД на месте: "},
        // Neither the source nor its renamed file: nothing is touched, the
        // journal stays for the next start.
        CompletionCase{"NoDatabaseToPutBack", {RunJournal::kRename, RunJournal::kCopy}, {{"base_clone.fdb", "C"}},
                       {{"base_clone.fdb", "C"}}, false, "НЕ ПОЛУЧЕН"}),
    [](const testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

class RunJournalTest : public ConverterTest {
protected:
    std::string File() const { return layout_.programDir + "dbconvertor.journal"; }
};

TEST_F(RunJournalTest, RecordsEachChangeOnceAndRefusesASecondRun) {
    RunJournal journal(File());
    RunJournalRun run;
    run.operation = "Оптимизация БД (B/R)";
    run.source = "/d/База.fdb";
    std::string error;
    ASSERT_TRUE(journal.Begin(run, error)) << error;
    EXPECT_TRUE(journal.Record(RunJournal::kServiceStop, {{"service", "TovanKeeper"}}));
    EXPECT_TRUE(journal.Record(RunJournal::kServiceStop, {{"service", "TovanKeeper"}}));
    EXPECT_TRUE(journal.Record(RunJournal::kServiceStop, {{"service", "Other"}}));
    const auto data = RunJournal::Load(File());
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->run.source, "/d/База.fdb");
    EXPECT_EQ(data->actions.size(), 2u);
    EXPECT_EQ(data->Values(RunJournal::kServiceStop, "service"), (std::vector<std::string>{"TovanKeeper", "Other"}));

    // A journal of an unfinished run keeps a new one from starting.
    RunJournal second(File());
    EXPECT_FALSE(second.Begin(run, error));
    EXPECT_NE(error.find("Найден журнал незавершенной операции"), std::string::npos) << error;

    journal.Finish();
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(RunJournal::Load(File()).has_value());
}

// A journal that cannot be understood is reported and left for a person to
// look at; one of a program that still runs is not touched.
TEST_F(RunJournalTest, AnUnreadableOrLiveJournalIsLeftAlone) {
    WriteBytes(File(), "{\"format\": 1, \"run\": ");
    EXPECT_THROW(RunJournal::Load(File()), std::runtime_error);
    EXPECT_EQ(InterruptedRun::CompleteAtStart(File()), "");
    EXPECT_TRUE(fs::exists(File()));
    EXPECT_FALSE(LoggedStarting("Error: InterruptedRun.Complete: Журнал выполнения " + File() + " не читается").empty());

    RunJournalData live;
    live.run.pid = platform::CurrentProcessId();
    live.run.pidStart = platform::ReadProcStat(live.run.pid)->startTime;
    WriteBytes(File(), RunJournal::ToText(live));
    EXPECT_EQ(InterruptedRun::CompleteAtStart(File()), "");
    EXPECT_TRUE(fs::exists(File()));
}

} // namespace
