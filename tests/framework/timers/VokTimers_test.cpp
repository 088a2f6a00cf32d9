// The timer manager's passes against an injected clock: interval timers,
// one-shot timers, timers freed by the manager, the tick counter's wrap.
#include "tests/framework/timers/TimerFixture.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

struct IntervalCase {
    const char* name;
    uint32_t interval;
    uint8_t mode;
    std::vector<uint32_t> deltas; // tick count advance before each pass
    std::vector<int> fired;       // firings counted after each pass
    uint32_t elapsedAtEnd;
    bool activeAtEnd;
};

void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

class IntervalPasses : public testing::TestWithParam<IntervalCase> {};

// Tells the test when the manager frees its timer.
class FreedNotify : public CountingNotify {
public:
    explicit FreedNotify(bool& freed) : freed_(freed) {}
    ~FreedNotify() override { freed_ = true; }

private:
    bool& freed_;
};

} // namespace

TEST_P(IntervalPasses, FireOnThePassThatReachesTheInterval) {
    const IntervalCase& c = GetParam();
    DrivenManager m;
    const auto t = m.Interval(c.interval, c.mode);
    for (size_t i = 0; i < c.deltas.size(); ++i) {
        m.PassAfter(c.deltas[i]);
        EXPECT_EQ(t.notify->count, c.fired[i]) << "after pass " << i + 1;
    }
    EXPECT_EQ(m.Elapsed(t), c.elapsedAtEnd);
    EXPECT_EQ(t.timer->Active(), c.activeAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalPasses,
    testing::Values(
        IntervalCase{"ReachesExactly", 100, 0, {10, 40, 40, 10}, {0, 0, 0, 1}, 0, true},
        // 25 ms passes: the 4th reaches 100 exactly, the 8th 200.
        IntervalCase{"Every25", 100, 0, {25, 25, 25, 25, 25, 25, 25, 25}, {0, 0, 0, 1, 1, 1, 1, 2}, 0, true},
        // 30 ms passes: the excess of 20 carries over, so the second firing
        // comes after three passes (90 ms), not four.
        IntervalCase{"ExcessKept", 100, 0, {30, 30, 30, 30, 30, 30, 30}, {0, 0, 0, 1, 1, 1, 2}, 10, true},
        // A pass late by several periods fires once and keeps the remainder.
        IntervalCase{"LatePassFiresOnce", 100, 0, {350, 60}, {1, 2}, 10, true},
        IntervalCase{"OneShot", 100, TVokTimer::kModeOneShot, {60, 60, 60, 200}, {0, 1, 1, 1}, 0, false},
        // Interval 0 fires on every pass, also one without time passing.
        IntervalCase{"IntervalZero", 0, 0, {10, 10, 0, 10}, {1, 2, 3, 4}, 30, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimerManager, InactiveTimerNeitherCountsNorFires) {
    DrivenManager m;
    const auto t = m.Interval(100);
    t.timer->SetActive(false);
    m.PassAfter(500);
    EXPECT_EQ(t.notify->count, 0);
    EXPECT_EQ(m.Elapsed(t), 0u);
    t.timer->SetActive(true);
    m.PassAfter(100);
    EXPECT_EQ(t.notify->count, 1);
}

TEST(TimerManager, NeedToFreeFreesOneOfThreeAndTheOthersAdvanceInThatPass) {
    DrivenManager m;
    const auto first = m.Interval(20);
    bool freed = false;
    TVokTimer* middle = m.manager->AddTimer(std::make_unique<TVokIntervalTimer>(std::make_unique<FreedNotify>(freed), 20));
    const auto last = m.Interval(20);

    middle->SetNeedToFree(true);
    m.PassAfter(20);
    EXPECT_TRUE(freed);
    EXPECT_EQ(first.notify->count, 1);
    EXPECT_EQ(last.notify->count, 1); // took the freed timer's index and was still advanced
    EXPECT_EQ(m.manager->DeleteTimer(middle), nullptr);

    m.PassAfter(20);
    EXPECT_EQ(first.notify->count, 2);
    EXPECT_EQ(last.notify->count, 2);
}

TEST(TimerManager, DeleteTimerHandsTheTimerBackUnfreed) {
    DrivenManager m;
    const auto t = m.Interval(10);
    std::unique_ptr<TVokTimer> back = m.manager->DeleteTimer(t.timer);
    ASSERT_EQ(back.get(), t.timer);
    m.PassAfter(10);
    EXPECT_EQ(t.notify->count, 0);
    EXPECT_EQ(m.manager->DeleteTimer(t.timer), nullptr);
}

TEST(TimerManager, TickCounterWrapGivesTheTrueDelta) {
    DrivenManager m(0xFFFFFFF0u); // 16 ms before the counter wraps
    const auto t = m.Interval(100);
    m.PassAfter(32); // the counter now reads 16
    EXPECT_EQ(m.clock->ticks, 16u);
    EXPECT_EQ(t.notify->count, 0);
    EXPECT_EQ(m.Elapsed(t), 32u);
    m.PassAfter(68);
    EXPECT_EQ(t.notify->count, 1);
}

TEST(TimerManager, UpdateTimersFalseLeavesEveryTimerAlone) {
    DrivenManager m;
    const auto t = m.Interval(0);
    m.manager->UpdateTimers = false;
    m.PassAfter(10);
    EXPECT_EQ(t.notify->count, 0);
    m.manager->UpdateTimers = true;
    m.PassAfter(10);
    EXPECT_EQ(t.notify->count, 1);
}
