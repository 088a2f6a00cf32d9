// The framework's start-up and shut-down, twice in one process: every small
// unit's state is set after the start and released after the stop, and the
// timer thread is gone. The shut-down steps of threads and clients that this
// program never makes are run against fakes that record what they were told.
#include "framework/FrameworkStartup.h"
#include "framework/timers/TTimerManager.h"
#include "framework/units/BackgroundThread.h"
#include "framework/units/BarcodeReader.h"
#include "framework/units/Counters.h"
#include "framework/units/Rights.h"
#include "framework/units/Sphinx.h"
#include "framework/units/rMail.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_calls; // what the fakes were told, in order

class FakeSphinxClient : public TSphinxClient {
public:
    bool Connected() const override { return true; }
    void Disconnect() override { g_calls.push_back("sphinx disconnect"); }
    ~FakeSphinxClient() override { g_calls.push_back("sphinx free"); }
};

class FakeBackgroundThread : public TBackgroundThread {
public:
    void Terminate() override { g_calls.push_back(StopFlag.load() ? "background terminate after stop flag" : "background terminate"); }
    ~FakeBackgroundThread() override { g_calls.push_back("background free"); }
};

class FakeBarcodeReaderThread : public TBarcodeReaderThread {
public:
    void Terminate() override { g_calls.push_back("barcode terminate"); }
    // A real reader sleeps on its event: without the set it would wait forever.
    void WaitFor() override { g_calls.push_back(WakeUp.IsSet() ? "barcode wait, woken" : "barcode wait, asleep"); }
    ~FakeBarcodeReaderThread() override { g_calls.push_back("barcode free"); }
};

bool ThreadExists(long tid) { return std::filesystem::exists("/proc/self/task/" + std::to_string(tid)); }

// A joined thread's entry stays in /proc for a moment after the join
// returns: the kernel wakes the joiner before it releases the task.
bool ThreadGone(long tid) {
    for (int i = 0; i < 500 && ThreadExists(tid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !ThreadExists(tid);
}

} // namespace

TEST(FrameworkStartup, StartsAndStopsTwiceInOneProcess) {
    testsupport::TempDir root;
    testsupport::ProgramLayout layout(root);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        long timerThread = 0;
        {
            FrameworkStartup startup(layout.executable);
            ASSERT_NE(TimerManager(), nullptr);
            timerThread = TimerManager()->ThreadId();
            EXPECT_TRUE(ThreadExists(timerThread));

            const TSphinxUnit& sphinx = SphinxUnit();
            EXPECT_EQ(sphinx.DefaultHost, "localhost");
            EXPECT_EQ(sphinx.DefaultPort, 9312);
            EXPECT_EQ(sphinx.QueryChars[0], "\\");
            EXPECT_EQ(sphinx.EscapedChars[0], "\\\\");
            EXPECT_EQ(sphinx.QueryChars[15], "\r");
            EXPECT_EQ(sphinx.EscapedChars[16], "\\\n");

            const TMailUnit& mail = MailUnit();
            EXPECT_EQ(mail.ErrorLogName, "dbconvertor.el");
            EXPECT_NE(mail.Lists[0], nullptr);
            EXPECT_NE(mail.Lists[1], nullptr);
            EXPECT_EQ(mail.Lists[0]->Count(), 0);
            EXPECT_EQ(mail.DateFormat, "dd.mm.yyyy");
            EXPECT_EQ(mail.TimeFormats[0], "hh24:mm:ss");
            EXPECT_EQ(mail.TimeFormats[1], "hh:mm:ss");
            EXPECT_EQ(mail.DateSeparator, '.');
            EXPECT_EQ(mail.TimeSeparator, ':');
            EXPECT_TRUE(mail.ParamFrom.has_value());

            EXPECT_EQ(RightsUnit().FieldNames.size(), static_cast<size_t>(TRightsUnit::kFields));
            EXPECT_EQ(RightsUnit().FieldNames.front(), "ID");
            EXPECT_EQ(RightsUnit().FieldNames.back(), "Order_button");
            EXPECT_EQ(CountersUnit().First, 0);
            EXPECT_EQ(CountersUnit().Second, 64);

            // What someone else would have made, for the shut-down to find.
            SphinxUnit().Client = std::make_unique<FakeSphinxClient>();
            BackgroundThreadUnit().Thread = std::make_unique<FakeBackgroundThread>();
            BackgroundThreadUnit().Strings = {"a", "b"};
            BarcodeReaderUnit().Reader = std::make_unique<FakeBarcodeReaderThread>();
            RightsUnit().Object = std::make_unique<TRightsObject>();
            g_calls.clear();
        }
        EXPECT_EQ(TimerManager(), nullptr);
        EXPECT_TRUE(ThreadGone(timerThread));
        // Reverse unit order: barcode reader, background thread, ..., search client.
        EXPECT_EQ(g_calls, (std::vector<std::string>{"barcode terminate", "barcode wait, woken", "barcode free",
                                                     "background terminate after stop flag", "background free",
                                                     "sphinx disconnect", "sphinx free"}));
        EXPECT_EQ(SphinxUnit().Client, nullptr);
        EXPECT_TRUE(SphinxUnit().DefaultHost.empty());
        EXPECT_EQ(SphinxUnit().DefaultPort, 0);
        EXPECT_TRUE(SphinxUnit().QueryChars[0].empty());
        EXPECT_EQ(MailUnit().Lists[0], nullptr);
        EXPECT_EQ(MailUnit().Lists[1], nullptr);
        EXPECT_TRUE(MailUnit().ErrorLogName.empty());
        EXPECT_TRUE(MailUnit().DateFormat.empty());
        EXPECT_FALSE(MailUnit().ParamFrom.has_value());
        EXPECT_TRUE(RightsUnit().FieldNames.empty());
        EXPECT_EQ(RightsUnit().Object, nullptr);
        EXPECT_EQ(BackgroundThreadUnit().Thread, nullptr);
        EXPECT_TRUE(BackgroundThreadUnit().Strings.empty());
        EXPECT_EQ(BarcodeReaderUnit().Reader, nullptr);
        EXPECT_EQ(CountersUnit().Second, 64); // the counters keep their values to the end
    }
}
