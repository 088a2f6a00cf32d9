// The program's timer thread itself: owners adding and deleting timers from
// many threads while it runs, an exception in a pass, the priority line, and
// one measurement in real time of a 100 ms timer among 1000.
#include "framework/log/FuncsLog.h"
#include "framework/timers/TTimerManager.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class TimerThread : public LogFixture {
protected:
    TTimerManager& Manager() {
        TTimerManager* m = TimerManager();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    std::vector<std::string> Messages() const { return testsupport::ReadLogMessages(DayFile()); }
};

class ThrowingNotify : public TNotify {
public:
    ThrowingNotify() : TNotify(nullptr) {}
    void Execute() override { throw std::runtime_error("уведомление не прошло"); }
};

// Records the moments of its first firings in room made beforehand (a pass
// allocates nothing) and sets its event when the last of them is recorded.
class StampingNotify : public TNotify {
public:
    static constexpr size_t kStamps = 20;
    explicit StampingNotify(platform::EventObject* done) : TNotify(done) {}
    void Execute() override {
        if (count < kStamps)
            stamps[count] = Clock::now();
        if (++count == kStamps)
            TNotify::Execute();
    }
    std::array<Clock::time_point, kStamps> stamps{};
    size_t count = 0;
};

} // namespace

TEST_F(TimerThread, EightThreadsAddAndDeleteWhileTheManagerRuns) {
    TTimerManager& manager = Manager();
    platform::EventObject fired(true);
    std::vector<std::thread> owners;
    std::atomic<int> lost{0};
    for (int t = 0; t < 8; ++t)
        owners.emplace_back([&, t] {
            TVokAlarmSchedule everySecond;
            for (int i = 0; i < 300; ++i) {
                TVokTimer* interval = manager.AddTimer(
                    std::make_unique<TVokIntervalTimer>(std::make_unique<TNotify>(&fired), static_cast<uint32_t>(i % 3)));
                TVokTimer* alarm = manager.AddTimer(std::make_unique<TVokAlarm>(std::make_unique<TNotify>(&fired),
                                                                               everySecond, TVokTimer::kModeCatchUp));
                if (i % 10 == t % 10)
                    std::this_thread::sleep_for(milliseconds(1)); // let passes fall in between
                // The owner takes one back, the manager frees the other.
                if (manager.DeleteTimer(interval) == nullptr)
                    ++lost;
                alarm->SetNeedToFree(true);
            }
            // Some stay for the manager to free when it stops.
            for (int i = 0; i < 20; ++i)
                manager.AddTimer(std::make_unique<TVokIntervalTimer>(std::make_unique<TNotify>(&fired), 5));
        });
    for (auto& o : owners)
        o.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_TRUE(fired.Wait(5000));
    startup_.reset(); // stops the manager with 160 timers and the alarms not yet freed
}

TEST_F(TimerThread, ExceptionInAPassIsLoggedAndTheNextPassFollows) {
    TTimerManager& manager = Manager();
    platform::EventObject after;
    // Both one-shot with interval 0: the first throws on the first pass, which
    // ends that pass; the next pass reaches the second.
    manager.AddTimer(std::make_unique<TVokIntervalTimer>(std::make_unique<ThrowingNotify>(), 0, TVokTimer::kModeOneShot));
    manager.AddTimer(std::make_unique<TVokIntervalTimer>(std::make_unique<TNotify>(&after), 0, TVokTimer::kModeOneShot));
    ASSERT_TRUE(after.Wait(5000));
    const auto messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "!!!!!!!!!!!!!!!!ERROR!!!!!!!!!!!!!! Exception in TTimerManager.Execute уведомление не прошло"),
              1);
}

TEST_F(TimerThread, PriorityIsLoggedOnceWithTheFirstTimer) {
    TTimerManager& manager = Manager();
    EXPECT_TRUE(Messages().empty()); // a program without timers keeps its log as it was
    EXPECT_FALSE(manager.Priority().empty());
    for (int i = 0; i < 3; ++i)
        manager.AddTimer(std::make_unique<TVokIntervalTimer>(std::make_unique<TNotify>(nullptr), 1000));
    EXPECT_EQ(Messages(), std::vector<std::string>{"TTimerManager: приоритет потока таймеров: " + manager.Priority()});
}

// The one test in real time. The firings are stamped on the timer thread,
// so what is measured is the manager's own accuracy, not how soon a waiting
// owner is woken. Firing k must come within 20 ms of k * 100 ms after the
// timer was added, for the 20 firings of 2 s; the remainder that carries over
// keeps errors from adding up, so a single late pass shows as one late firing.
TEST_F(TimerThread, HundredMsTimerAmongAThousandKeepsTimeForTwoSeconds) {
    TTimerManager& manager = Manager();
    for (uint32_t i = 0; i < 1000; ++i)
        manager.AddTimer(std::make_unique<TVokIntervalTimer>(std::make_unique<TNotify>(nullptr), 1 + i % 997));
    platform::EventObject done(true);
    auto stamping = std::make_unique<StampingNotify>(&done);
    StampingNotify* notify = stamping.get();
    const Clock::time_point added = Clock::now();
    TVokTimer* timer = manager.AddTimer(std::make_unique<TVokIntervalTimer>(std::move(stamping), 100));
    const bool fired = done.Wait(10000);
    // Taken back under the list's lock: its stamps are safe to read after.
    const std::unique_ptr<TVokTimer> back = manager.DeleteTimer(timer);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(fired) << "fewer than 20 firings in 10 s, priority " << manager.Priority();

    long worst = 0;
    for (size_t k = 1; k <= StampingNotify::kStamps; ++k) {
        const auto error = std::chrono::duration_cast<milliseconds>(notify->stamps[k - 1] - added) -
                           milliseconds(100 * static_cast<int>(k));
        EXPECT_LE(std::abs(error.count()), 20) << "firing " << k << ", priority " << manager.Priority();
        worst = std::max<long>(worst, std::abs(error.count()));
    }
    RecordProperty("priority", manager.Priority());
    RecordProperty("worst_error_ms", static_cast<int>(worst));
}
