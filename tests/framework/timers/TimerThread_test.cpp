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
#include <cmath>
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
// owner is woken. Firing k is due k * 100 ms after the timer was added, for
// the 20 firings of 2 s. The timer's count starts at a pass, so all its
// firings share an offset from that of up to one pass (10 ms) either way; the
// earliest firing shows it, and lateness is counted from there. The remainder
// that carries over keeps errors from adding up: a late pass shows as one late
// firing. The bounds hold for a normal thread on a machine whose processors
// are oversubscribed half again, where single firings came up to 82 ms late
// and the mean lateness reached 13 ms; the strict figures (every firing within
// 20 ms) need real-time priority and are measured by bench/timers.
TEST_F(TimerThread, HundredMsTimerAmongAThousandKeepsTimeForTwoSeconds) {
    constexpr double kEarlyMs = 20;
    constexpr double kMeanLatenessMs = 30;
    constexpr double kLatenessMs = 250;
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

    std::array<double, StampingNotify::kStamps> errors{};
    for (size_t k = 1; k <= errors.size(); ++k)
        errors[k - 1] = std::chrono::duration<double, std::milli>(notify->stamps[k - 1] - added).count() -
                        100.0 * static_cast<double>(k);
    const double offset = *std::min_element(errors.begin(), errors.end());
    EXPECT_GE(offset, -kEarlyMs) << "a firing came early";
    EXPECT_LE(offset, kMeanLatenessMs) << "no firing came near its time, priority " << manager.Priority();
    double sum = 0, worst = 0;
    for (size_t k = 1; k <= errors.size(); ++k) {
        const double lateness = errors[k - 1] - offset;
        EXPECT_LE(lateness, kLatenessMs) << "firing " << k << ", priority " << manager.Priority();
        sum += lateness;
        worst = std::max(worst, lateness);
    }
    const double mean = sum / static_cast<double>(errors.size());
    EXPECT_LE(mean, kMeanLatenessMs) << "priority " << manager.Priority();
    RecordProperty("priority", manager.Priority());
    RecordProperty("offset_ms", static_cast<int>(std::lround(offset)));
    RecordProperty("mean_lateness_ms", static_cast<int>(std::lround(mean)));
    RecordProperty("worst_lateness_ms", static_cast<int>(std::lround(worst)));
}
