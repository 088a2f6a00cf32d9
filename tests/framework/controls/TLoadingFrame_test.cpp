/*
 * The loading frame and its host under a clock the test moves: where a single frame sits and what
 * it shows, how often the percentage may change, how long a brief frame waits before hiding, the
 * cancel button, and the long-lived frame giving way to a single one. Progress from a worker
 * thread reaches the frame only once the main thread processes its events, and is dropped once the
 * frame or its window is gone. The last test runs the step runner on a worker while the main
 * thread's event loop shows each step's frame.
 */
#include "framework/controls/TArcPreloader.h"
#include "framework/controls/TLoadingFrame.h"
#include "framework/controls/TLoadingFrameHost.h"
#include "framework/qt/QtMainThread.h"
#include "framework/steps/TLoadFormClass.h"
#include "tests/support/LogFixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The frame's clock, moved by the test.
class FrameClock : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame reads time through Now, so each test moves time by adding to now; TearDown
        // puts the steady clock back, or later tests would call a lambda holding a fixture that no
        // longer exists.
        TLoadingFrame::Now = [this] { return now; };
        window.resize(600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        TLoadingFrame::Now = [] { return TLoadingFrame::Clock::now(); };
    }

    TLoadingFrame::Clock::time_point now{std::chrono::hours(1)};
    QWidget window;
};

// The percentage is the arc's caption, empty while none is shown.
QString Percent(TLoadingFrame& f) { return f.sArcPreloader1->Caption(); }

} // namespace

TEST_F(FrameClock, CreateSingleCoversTheWindowWithTheDefaultCaption) {
    std::unique_ptr<TLoadingFrame> frame(TLoadingFrame::CreateSingle(&window, true, "", true));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->parentWidget(), &window);
    EXPECT_EQ(frame->geometry(), window.rect());
    EXPECT_EQ(frame->pCaption->text(), "Загрузка данных");
    EXPECT_FALSE(frame->ButtonCancel->isVisible());
    // The 437 by 73 panel is centred: (600 - 437) / 2 = 81 and (400 - 73) / 2 = 163.
    EXPECT_EQ(frame->pnl->geometry().topLeft(), QPoint((600 - 437) / 2, (400 - 73) / 2));
    EXPECT_TRUE(frame->sArcPreloader1->Animated());
    EXPECT_EQ(frame->sArcPreloader1->LineAngle(), 120);
    window.resize(700, 500);
    EXPECT_EQ(frame->geometry(), window.rect()) << "the frame follows its window";

    std::unique_ptr<TLoadingFrame> download(TLoadingFrame::CreateSingle(&window, false, "Скачивание", false));
    EXPECT_EQ(download->pCaption->text(), "Скачивание");
    EXPECT_TRUE(download->ButtonCancel->isVisible());
    EXPECT_EQ(download->sArcPreloader1->LineAngle(), 0);
}

TEST_F(FrameClock, ProgressRules) {
    std::unique_ptr<TLoadingFrame> frame(TLoadingFrame::CreateSingle(&window, false, "", false));
    bool cancel = false;
    // A report every millisecond: the percentage moves at most every 250 ms.
    frame->myhttpOnProgress(nullptr, 100000, 0, cancel);
    EXPECT_EQ(Percent(*frame), "");
    auto lastShown = now;
    QString last;
    int updates = 0;
    // 2000 reports 1 ms apart span 2 s; a change must come more than 250 ms after the last one, at
    // 251, 502, 753, 1004, 1255, 1506 and 1757 ms, seven in all, and 10000 of 100000 never reaches
    // the end that would show at once.
    for (int k = 1; k <= 2000; ++k) {
        now += 1ms;
        frame->myhttpOnProgress(nullptr, 100000, k * 5, cancel);
        if (Percent(*frame) != last) {
            ++updates;
            EXPECT_GT(now - lastShown, 250ms);
            lastShown = now;
            last = Percent(*frame);
        }
    }
    EXPECT_EQ(updates, 7);

    // The end shows at once, and so does more than the total.
    frame->myhttpOnProgress(nullptr, 1000, 0, cancel);
    now += 300ms;
    frame->myhttpOnProgress(nullptr, 1000, 420, cancel);
    EXPECT_EQ(Percent(*frame), "42%");
    // The arc's angle follows the share done: 420 * 360 / 1000 = 151 in integers.
    EXPECT_EQ(frame->sArcPreloader1->LineAngle(), 420 * 360 / 1000);
    now += 1ms;
    // Only 1 ms later, but reaching the total shows at once, and so does 1500, beyond it.
    frame->myhttpOnProgress(nullptr, 1000, 1000, cancel);
    EXPECT_EQ(Percent(*frame), "100%");
    frame->myhttpOnProgress(nullptr, 1000, 1500, cancel);
    EXPECT_EQ(Percent(*frame), "150%");
    EXPECT_FALSE(cancel);

    // The same total again keeps the timing; another total starts it anew.
    const auto t0 = now;
    // The total 2000 starts the timing at t0, so 100 at 200 ms is not shown and 1000 at 260 ms
    // shows 50%.
    frame->myhttpOnProgress(nullptr, 2000, 0, cancel);
    now = t0 + 200ms;
    frame->myhttpOnProgress(nullptr, 2000, 100, cancel);
    now = t0 + 260ms;
    frame->myhttpOnProgress(nullptr, 2000, 1000, cancel);
    EXPECT_EQ(Percent(*frame), "50%");
    // The total 3000 clears the percentage and restarts the timing, so 1600 only 10 ms later still
    // shows nothing.
    frame->myhttpOnProgress(nullptr, 3000, 1500, cancel);
    EXPECT_EQ(Percent(*frame), "");
    now += 10ms;
    frame->myhttpOnProgress(nullptr, 3000, 1600, cancel);
    EXPECT_EQ(Percent(*frame), "");

    // Unknown totals show no percentage.
    for (int64_t total : {0, -1}) {
        // A fresh frame for each unknown total, with a second between reports, so only the total
        // keeps the percentage away.
        std::unique_ptr<TLoadingFrame> unknown(TLoadingFrame::CreateSingle(&window, true, "", true));
        now += 1s;
        unknown->myhttpOnProgress(nullptr, total, 10, cancel);
        now += 1s;
        unknown->myhttpOnProgress(nullptr, total, 20, cancel);
        EXPECT_EQ(Percent(*unknown), "") << total;
        EXPECT_TRUE(unknown->sArcPreloader1->Animated()) << "the arc keeps spinning";
    }
}

TEST_F(FrameClock, HideWaitsForABriefFrameAndShowTakesOneSnapshot) {
    TLoadingFrame frame(&window);
    frame.ShowAtForm(&window);
    // Showing takes one snapshot; showing again while visible takes none.
    EXPECT_EQ(frame.SnapshotCount(), 1);
    frame.ShowAtForm(&window);
    EXPECT_EQ(frame.SnapshotCount(), 1) << "a visible frame takes no new snapshot";

    now += 100ms;
    // After only 100 ms the hide is put off to the 1000 ms timer; calling tmHideTimer stands in
    // for the timer firing and hides the frame.
    frame.HideFromForm(false);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.tmHide->isActive());
    EXPECT_EQ(frame.tmHide->interval(), 1000);
    frame.tmHideTimer();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(frame.tmHide->isActive());

    frame.ShowAtForm(&window);
    EXPECT_EQ(frame.SnapshotCount(), 2);
    // Passing true hides at once however briefly the frame was shown.
    frame.HideFromForm(true);
    EXPECT_FALSE(frame.isVisible());

    frame.ShowAtForm(&window);
    // After 300 ms the frame has been shown long enough to hide at once.
    now += 300ms;
    frame.HideFromForm(false);
    EXPECT_FALSE(frame.isVisible()) << "shown long enough: hidden at once";
}

TEST_F(FrameClock, CancelButtonWorksOnce) {
    std::unique_ptr<TLoadingFrame> frame(TLoadingFrame::CreateSingle(&window, false, "", false));
    EXPECT_FALSE(frame->IsCancel());
    // The first click marks the cancel, widens the arc's line to 20 and disables the button.
    QTest::mouseClick(frame->ButtonCancel, Qt::LeftButton);
    EXPECT_TRUE(frame->IsCancel());
    EXPECT_EQ(frame->sArcPreloader1->LineWidth(), 20);
    EXPECT_FALSE(frame->ButtonCancel->isEnabled());
    frame->sArcPreloader1->SetLineWidth(5);
    // Calling CancelClick directly again leaves the line width at 5, so it acts once only.
    frame->CancelClick();
    EXPECT_EQ(frame->sArcPreloader1->LineWidth(), 5) << "a second click does nothing";
}

TEST_F(FrameClock, ASingleFrameHidesTheLongLivedOneWhileItLives) {
    auto* kept = new TLoadingFrame(&window);
    // LoadingFrm is cleared by itself when the frame it holds is deleted, as the isNull check at
    // the end shows.
    TLoadingFrame::LoadingFrm = kept;
    kept->ShowAtForm(&window);
    {
        std::unique_ptr<TLoadingFrame> single(TLoadingFrame::CreateSingle(&window, true, "", true));
        EXPECT_FALSE(kept->isVisible());
    }
    EXPECT_TRUE(kept->isVisible());
    delete kept;
    EXPECT_TRUE(TLoadingFrame::LoadingFrm.isNull());
}

TEST_F(FrameClock, DownloadProgressFromAWorkerReachesTheFrameOrIsDropped) {
    TLoadingFrameHost host(&window);
    IDownloadFrameHost* download = &host;
    download->CreateFrame("Скачивание");
    TLoadingFrame* frame = host.DownloadFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->ButtonCancel->isVisible());
    EXPECT_EQ(frame->sArcPreloader1->LineAngle(), 0) << "no arc until a total is known";
    now += 1s;
    std::thread worker([&] {
        for (int v = 0; v <= 1000; v += 10)
            download->OnProgress(1000, v);
    });
    worker.join();
    // Reports from another thread are queued to the main thread: nothing changes until its events
    // are processed, and then ivRate holds the total.
    EXPECT_EQ(frame->ivRate, 0) << "nothing is touched from the worker";
    QApplication::processEvents();
    EXPECT_EQ(frame->ivRate, 1000);
    EXPECT_EQ(Percent(*frame), "100%");

    // Reports that arrive after the frame was freed are dropped.
    std::thread late([&] { download->OnProgress(1000, 10); });
    late.join();
    download->FreeFrame();
    QApplication::processEvents();
    EXPECT_EQ(window.findChild<TLoadingFrame*>(), nullptr);
    download->OnProgress(1000, 20);
    QApplication::processEvents();

    // The window closes under a download that still reports: nothing is touched.
    auto closing = std::make_unique<QWidget>();
    closing->resize(300, 200);
    closing->show();
    TLoadingFrameHost closingHost(closing.get());
    closingHost.CreateFrame("");
    std::atomic<bool> stop{false};
    std::thread reporter([&] {
        for (int v = 0; !stop; ++v)
            closingHost.OnProgress(1000000, v);
    });
    QApplication::processEvents();
    // The window is destroyed while the reporter still posts; its frame goes with it, and the host
    // then has none.
    closing.reset();
    QApplication::processEvents();
    stop = true;
    reporter.join();
    QApplication::processEvents();
    EXPECT_EQ(closingHost.DownloadFrame(), nullptr);
    closingHost.FreeFrame();
}

TEST(LoadingFrame, NothingToCoverWithoutAWindow) {
    // Only with no active window do the calls with a null window have nothing to cover.
    if (QApplication::activeWindow())
        GTEST_SKIP() << "a window is active";
    EXPECT_EQ(TLoadingFrame::CreateSingle(nullptr, true, "", true), nullptr);
    TLoadingFrameHost host(nullptr);
    // Having no window to cover still counts as success.
    EXPECT_TRUE(host.CreateLoadingFrame(true, "", true));
    host.CreateFrame("");
    host.OnProgress(10, 5);
    QApplication::processEvents();
    EXPECT_EQ(host.DownloadFrame(), nullptr);
}

// The step runner shows a frame over its window for each step, from its worker
// through the dispatcher, while the main thread runs its event loop.
class StepRunnerOverAWindow : public LogFixture {};

TEST_F(StepRunnerOverAWindow, EachStepRunsUnderAFrameWithItsCaption) {
    QWidget window;
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QtMainThread main;
    TLoadingFrameHost host(&window);
    std::vector<QString> shownLogs;
    TLoadFormClass* runner = nullptr;
    // The log callback reads the runner through a pointer set right after construction, because
    // the lambda cannot name steps in steps' own initializer.
    TLoadFormClass steps(&host, [&] { shownLogs.push_back(QString::fromStdString(runner->cMsg)); }, &main);
    runner = &steps;
    QString captionDuringStep;
    bool visibleDuringStep = false;
    bool ranOnWorker = false;
    QEventLoop loop;
    // The steps run on the worker; the main thread's loop carries the frame's showing and the
    // RunSync check, and the posted quit ends it after StepsEnd.
    steps.StartWorker(
        [&] {
            steps.StepsBegin("Конвертация", "Test.Run", true);
            steps.DoStep("Копия базы данных", "Test.Run", [&] {
                ranOnWorker = !main.IsMainThread();
                main.RunSync([&] {
                    auto* frame = window.findChild<TLoadingFrame*>();
                    visibleDuringStep = frame && frame->isVisible();
                    captionDuringStep = frame ? frame->pCaption->text() : QString();
                });
                return true;
            }, false);
            steps.StepsEnd("Готово", "Ошибка", "Test.Run");
            main.Post([&] { loop.quit(); });
        },
        "Test.Run");
    loop.exec();
    steps.JoinWorker();
    EXPECT_TRUE(ranOnWorker);
    EXPECT_TRUE(visibleDuringStep);
    // The caption gets the step's number in front of its name.
    EXPECT_EQ(captionDuringStep, "1. Копия базы данных");
    QApplication::processEvents();
    EXPECT_EQ(window.findChild<TLoadingFrame*>(), nullptr) << "the frame goes with its step";
    ASSERT_EQ(shownLogs.size(), 3u);
    EXPECT_TRUE(shownLogs.back().contains("Готово"));
}
