/*
 * Tests the queued logger, in which AddLogLine and WriteLogAsync hand lines to a background
 * TThreadLogProc that writes them to the day file. StopLogThread drains the queue, and each test
 * calls it before reading the file. The tests check that a queued line keeps the tag of the thread
 * that queued it, that stopping writes everything still queued and drops later lines, and that
 * concurrent queuing loses nothing. They also check that an oversized batch is reported to a
 * separate ERROR_THREAD file and that lines are dropped when no thread runs. The last test covers
 * the message unit's handler pair and its text rewriting.
 */
#include "framework/log/ThreadLog.h"

#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"

#include <filesystem>
#include <set>
#include <thread>

using testsupport::ReadLogLines;
namespace fs = std::filesystem;

using ThreadLog = LogFixture;

TEST_F(ThreadLog, QueuedLineCarriesTheQueuingThreadAndTime) {
    // The line is queued from the main thread, so it is tagged "[main]" although a background
    // thread writes it.
    WriteLogAsync("Info: из очереди");
    // A line queued by a worker carries the worker's id, not "[main]".
    std::thread([] { AddLogLine("Info: from worker"); }).join();
    StopLogThread();
    const auto lines = ReadLogLines(DayFile());
    ASSERT_EQ(lines.size(), 2u);
    // substr(23) starts at the space after the 23-character stamp.
    EXPECT_EQ(lines[0].substr(23), " [main] Info: из очереди");
    EXPECT_TRUE(lines[1].ends_with("] Info: from worker"));
    EXPECT_EQ(lines[1].find("[main]"), std::string::npos);
}

TEST_F(ThreadLog, StopWritesWhatIsStillQueued) {
    // Every line still queued when the thread stops must reach the file.
    for (int i = 0; i < 5000; ++i)
        AddLogLine("line " + std::to_string(i));
    StopLogThread();
    EXPECT_EQ(ReadLogLines(DayFile()).size(), 5000u);
    // After the stop no thread takes lines, so this one is dropped and the count stays 5000.
    AddLogLine("after stop");
    EXPECT_EQ(ReadLogLines(DayFile()).size(), 5000u);
}

TEST_F(ThreadLog, EightThreadsQueueingLoseNoLine) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            // 8 × 500 gives 4000 distinct tags.
            for (int i = 0; i < 500; ++i)
                AddLogLine("q" + std::to_string(t) + "-" + std::to_string(i));
        });
    for (auto& th : threads)
        th.join();
    StopLogThread();
    std::set<std::string> seen;
    for (const auto& l : ReadLogLines(DayFile()))
        seen.insert(l.substr(l.rfind(' ') + 1));
    EXPECT_EQ(seen.size(), 4000u);
}

TEST_F(ThreadLog, BatchOverAThousandLinesReportsTheOverloadFirst) {
    // A batch of exactly kOverloadBatch lines must not report an overload, and one line more must.
    for (size_t batch : {TThreadLogProc::kOverloadBatch, TThreadLogProc::kOverloadBatch + 1}) {
        // Each round starts without a Logs folder, so the files it reads are its own.
        fs::remove_all(LogsDir());
        TThreadLogProc proc(true); // suspended: the whole queue becomes one batch
        for (size_t i = 0; i < batch; ++i)
            proc.AddNewLogLine("n" + std::to_string(i), "");
        // Start, then StopAndTerminate and WaitFor: the thread writes the whole queue and finishes
        // before the file is read.
        proc.Start();
        proc.StopAndTerminate();
        proc.WaitFor();
        // An overloaded batch is still written in full; the overload only adds one line to the
        // ERROR_THREAD day file.
        EXPECT_EQ(ReadLogLines(DayFile()).size(), batch);
        if (batch > TThreadLogProc::kOverloadBatch) {
            const auto overload = ReadLogLines(DayFile("ERROR_THREAD"));
            ASSERT_EQ(overload.size(), 1u);
            EXPECT_TRUE(overload[0].ends_with("] Поток не успевает записывать строчки"));
        } else {
            EXPECT_FALSE(fs::exists(DayFile("ERROR_THREAD")));
        }
    }
}

TEST(ThreadLogNoThread, LinesWithoutALogThreadAreDropped) {
    testsupport::TempDir root;
    testsupport::ProgramLayout layout(root);
    // The log unit is started, but no log thread is.
    LogUnitStart(layout.executable);
    AddLogLine("nobody writes this");
    LogUnitEnd();
    // Nothing is created, not even the Logs folder.
    EXPECT_FALSE(fs::exists(layout.programDir + "Logs"));
}

TEST(MessageUnit, ForeignKeyViolationShowsTheDetailWindow) {
    std::string shownText, shownDetail;
    // The first handler takes plain messages and the second takes messages that have a detail
    // window.
    SetInfMessageHandler({[&](const std::string& t, TMsgDlgType, uint32_t) { shownText = "plain:" + t; },
                          [&](const std::string& t, const std::string& d, TMsgDlgType) {
                              shownText = t;
                              shownDetail = d;
                          }});
    // The match is case-sensitive, so this text goes to the plain handler unchanged.
    ShowInfMessage("violation of FOREIGN KEY constraint? no: case differs");
    EXPECT_EQ(shownText, "plain:violation of FOREIGN KEY constraint? no: case differs");
    // A foreign key violation is shown with a fixed text, and the database message goes to the
    // detail.
    ShowInfMessage("Violation of FOREIGN KEY constraint \"FK_1\"", TMsgDlgType::mtError);
    EXPECT_EQ(shownText, "Выбранный элемент используется и удалить его нельзя.");
    EXPECT_EQ(shownDetail, "Violation of FOREIGN KEY constraint \"FK_1\"");
    // Only the lowercase "<br>" becomes "\n\r"; "<BR>" stays as it is.
    ShowInfMessageDetail("A<br>B<BR>C", "");
    EXPECT_EQ(shownText, "A\n\rB<BR>C");
    // Clearing the handlers keeps them from reaching later tests.
    SetInfMessageHandler({});
}
