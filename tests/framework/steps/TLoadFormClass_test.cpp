#include "framework/steps/TLoadFormClass.h"

#include "framework/log/FuncsLog.h"
#include "framework/steps/HeadlessMainThread.h"
#include "tests/support/LogFixture.h"

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

const std::string kDashes(64, '-');

struct Step {
    enum Kind { Ok, Fail, Throw } kind;
    bool runOnError = false;
    bool warningOnly = false;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
    std::string cError;
    std::vector<std::string> log; // after "[main] "
    bool error;
    int stepNum;
};

class StepRunner : public LogFixture, public testing::WithParamInterface<Script> {};

std::string Info(const std::string& s) { return "[main] Info: P: " + s; }
std::string Error(const std::string& s) { return "[main] Error: P: " + s; }
// A line of a message after its first.
std::string Continued(const std::string& s) { return kLogContinuation + s; }

} // namespace

TEST_P(StepRunner, LogsStepsAndFlags) {
    const Script& script = GetParam();
    TLoadFormClass runner(nullptr, nullptr, nullptr);
    runner.StepsBegin("C", "P", false);
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const Step& s = script.steps[i];
        runner.DoStep(
            "S" + std::to_string(i + 1), "P",
            [&s] {
                if (s.kind == Step::Throw)
                    throw std::runtime_error("boom");
                return s.kind == Step::Ok;
            },
            s.runOnError, true, s.warningOnly);
    }
    runner.cError = script.cError;
    runner.StepsEnd("OK", "BAD", "P");
    EXPECT_EQ(LogTail(), script.log);
    EXPECT_EQ(runner.lError, script.error);
    EXPECT_EQ(runner.iStepNum, script.stepNum);
    EXPECT_TRUE(runner.lIsReady);
    EXPECT_EQ(runner.cMsg, "");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StepRunner,
    testing::Values(
        Script{"SecondFails",
               {{Step::Ok}, {Step::Fail}},
               "",
               {Info(kDashes), Info("C"), Info("1. S1"), Info("2. S2"), Error("2. S2"), Error("BAD"), Info(kDashes)},
               true,
               2},
        Script{"SkippedStepsKeepTheirNumbers",
               {{Step::Ok}, {Step::Ok}, {Step::Fail}, {Step::Ok}, {Step::Ok}, {Step::Ok, true}},
               "gathered\r\ntext",
               {Info(kDashes), Info("C"), Info("1. S1"), Info("2. S2"), Info("3. S3"), Error("3. S3"), Info("6. S6"),
                Error("BAD"), "[main] gathered", Continued("text"), Info(kDashes)},
               true,
               6},
        Script{"WarningOnlyKeepsSuccess",
               {{Step::Fail, false, true}, {Step::Ok}},
               "",
               {Info(kDashes), Info("C"), Info("1. S1"), "[main] Warning: P: 1. S1", Info("2. S2"), Info("OK"),
                Info(kDashes)},
               false,
               2},
        // The final step of a conversion: it runs after an error and may fail itself.
        Script{"RunOnErrorStepFailsAfterAnError",
               {{Step::Fail}, {Step::Ok}, {Step::Fail, true}},
               "\r\nnot put back",
               {Info(kDashes), Info("C"), Info("1. S1"), Error("1. S1"), Info("3. S3"), Error("3. S3"), Error("BAD"),
                "[main] ", Continued("not put back"), Info(kDashes)},
               true,
               3},
        Script{"ThrowingWarningOnlyStepKeepsSuccess",
               {{Step::Throw, false, true}},
               "",
               {Info(kDashes), Info("C"), Info("1. S1"), Error("1. S1 boom"), "[main] Warning: P: 1. S1", Info("OK"),
                Info(kDashes)},
               false,
               1},
        Script{"ThrowingStepWritesTwoLines",
               {{Step::Throw}},
               "",
               {Info(kDashes), Info("C"), Info("1. S1"), Error("1. S1 boom"), Error("1. S1"), Error("BAD"), Info(kDashes)},
               true,
               1}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
struct FakeFrameOwner : ILoadingFrameOwner {
    struct Frame : ILoadingFrame {
        explicit Frame(FakeFrameOwner& o) : owner(o) { ++owner.alive; }
        ~Frame() override { --owner.alive; }
        FakeFrameOwner& owner;
    };
    std::unique_ptr<ILoadingFrame> CreateLoadingFrame(bool, const std::string& caption, bool) override {
        captions.push_back(caption);
        onMainThread.push_back(main->IsMainThread());
        return std::make_unique<Frame>(*this);
    }
    HeadlessMainThread* main = nullptr;
    int alive = 0;
    std::vector<std::string> captions;
    std::vector<bool> onMainThread;
};
} // namespace

using StepRunnerThreads = LogFixture;

TEST_F(StepRunnerThreads, FrameAndCallbackRunOnTheMainThreadWhileTheWorkerWaits) {
    HeadlessMainThread main;
    FakeFrameOwner owner;
    owner.main = &main;
    std::vector<std::string> shown;
    TLoadFormClass* self = nullptr;
    TLoadFormClass runner(&owner, [&] { shown.push_back((main.IsMainThread() ? "main: " : "worker: ") + self->cMsg); },
                          &main);
    self = &runner;
    runner.StartWorker(
        [&] {
            runner.StepsBegin("C", "P", false);
            runner.DoStep("S1", "P", [&] { return owner.alive == 1; }, false);
            runner.DoStep("", "P", nullptr, false);
            runner.StepsEnd("OK", "BAD", "P");
        },
        "P");
    // Not until lIsReady: the last callback comes after it, and a main thread
    // that stopped pumping would leave the worker waiting in the join below.
    main.PumpUntil([&] { return !runner.IsWorkerRunning(); }, std::chrono::milliseconds(20));
    runner.JoinWorker();
    EXPECT_FALSE(runner.lError);
    EXPECT_EQ(owner.captions, (std::vector<std::string>{"1. S1", "2. "}));
    EXPECT_EQ(owner.onMainThread, (std::vector<bool>{true, true}));
    EXPECT_EQ(owner.alive, 0);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].starts_with("main: ") && shown[0].ends_with(" 1. S1")) << shown[0];
    EXPECT_TRUE(shown[2].ends_with(" OK\r\n" + kDashes)) << shown[2];
}

// An owner that joins on the main thread without pumping first (as a
// destructor does) serves the worker's waiting callbacks instead of hanging.
TEST_F(StepRunnerThreads, JoiningOnTheMainThreadServesAWaitingWorker) {
    HeadlessMainThread main;
    int shownOnMain = 0;
    std::atomic<bool> started{false};
    {
        TLoadFormClass runner(nullptr, [&] { shownOnMain += main.IsMainThread() ? 1 : 0; }, &main);
        runner.StartWorker(
            [&] {
                started = true;
                runner.DoShowLog();
                runner.DoShowLog();
            },
            "P");
        while (!started)
            std::this_thread::yield();
    }
    EXPECT_EQ(shownOnMain, 2);
}

TEST_F(StepRunnerThreads, ExceptionOfTheWorkerBodyIsCaughtAndLogged) {
    TLoadFormClass runner(nullptr, nullptr, nullptr);
    std::atomic<bool> go{false};
    runner.StartWorker(
        [&] {
            while (!go)
                std::this_thread::yield();
            throw std::runtime_error("escaped");
        },
        "P.Run");
    EXPECT_TRUE(runner.IsWorkerRunning());
    go = true;
    runner.JoinWorker();
    EXPECT_FALSE(runner.IsWorkerRunning()); // also when the body threw
    const auto log = LogTail();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].ends_with("Error: P.Run: escaped")) << log[0];
}

TEST_F(StepRunnerThreads, EmptyCaptionShowsTheDefaultAndNoOwnerMeansNoFrame) {
    TLoadFormClass runner(nullptr, nullptr, nullptr);
    runner.ShowLoading("");
    EXPECT_EQ(runner.cLoadingFrmCaption, "Загрузка данных");
    runner.HideLoading();
}
