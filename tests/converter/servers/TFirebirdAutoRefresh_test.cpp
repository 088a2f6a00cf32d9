// Following the services' states: the follower records what the service
// manager says until no service is between states, the items change only
// when the list's thread takes the records, a service that has gone is not
// filled from anything, and an unreadable manager ends the follower.
#include "converter/servers/TFirebird.h"
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"
#include "tests/converter/RoleLog.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/FileBytes.h"

#include <atomic>
#include <chrono>
#include <thread>

using S = TJclServiceState;
using namespace std::chrono_literals;

namespace {

class AutoRefreshTest : public ServiceTest {
protected:
    // Waits (up to 20 s) for the follower to end.
    static bool Ended(const TFirebird& list) {
        for (int i = 0; i < 400 && list.AutoRefreshRunning(); ++i)
            std::this_thread::sleep_for(50ms);
        return !list.AutoRefreshRunning();
    }
    TFirebirdItem& Item(TFirebird& list, const std::string& name) {
        for (const auto& item : list.Items)
            if (item->ServiceName == name)
                return *item;
        ADD_FAILURE() << name;
        return *list.Items.front();
    }
    std::vector<std::string> Log() const { return testsupport::ReadLogMessages(DayFile()); }
};

TEST_F(AutoRefreshTest, StatesAreFollowedUntilNoneChangesAndTheItemsTakeThemOnTheListsThread) {
    InstallHelper("FirebirdServerSlowStop", "--stop-delay 700");
    InstallHelper("FirebirdServerStarting");
    InstallHelper("FirebirdServerGone");
    Start("FirebirdServerSlowStop", 10);
    ASSERT_EQ(WaitState("FirebirdServerSlowStop", platform::ServiceState::Running).state,
              platform::ServiceState::Running);

    TFirebird list;
    ASSERT_EQ(list.Count(), 3);
    ASSERT_EQ(Item(list, "FirebirdServerSlowStop").ServiceState, S::ssRunning);
    ASSERT_EQ(Item(list, "FirebirdServerStarting").ServiceState, S::ssStopped);
    // Changed behind the list's back: one stops slowly, one starts, one goes.
    ASSERT_FALSE(platform::StopService_sys("FirebirdServerSlowStop"));
    Start("FirebirdServerStarting", 0);
    ASSERT_TRUE(T_Service::ServiceUnInstall("FirebirdServerGone"));
    Item(list, "FirebirdServerGone").MsgError.clear();

    std::atomic<int> passes{0};
    list.AutoRefreshInterval = 50ms;
    list.AutoRefresh([&passes] { ++passes; });
    EXPECT_TRUE(list.AutoRefreshRunning());
    ASSERT_TRUE(Ended(list));
    EXPECT_GE(passes.load(), 2); // at least one pass found a service between states

    // Nothing was written into the items until now.
    EXPECT_EQ(Item(list, "FirebirdServerSlowStop").ServiceState, S::ssRunning);
    EXPECT_EQ(Item(list, "FirebirdServerStarting").ServiceState, S::ssStopped);
    EXPECT_TRUE(list.ApplyAutoRefresh());
    EXPECT_EQ(Item(list, "FirebirdServerSlowStop").ServiceState, S::ssStopped);
    EXPECT_EQ(Item(list, "FirebirdServerStarting").ServiceState, S::ssRunning);
    EXPECT_EQ(Item(list, "FirebirdServerStarting").DisplayName, "FirebirdServerStarting display");
    TFirebirdItem& gone = Item(list, "FirebirdServerGone");
    EXPECT_EQ(gone.ServiceState, S::ssUnknown);
    EXPECT_EQ(gone.MsgError, "Служба FirebirdServerGone не найдена в списке служб");
    EXPECT_EQ(gone.DisplayName, "FirebirdServerGone display"); // kept, not emptied
    // Each pass is taken once.
    EXPECT_FALSE(list.ApplyAutoRefresh());
    EXPECT_FALSE(AnyLineHas(Log(), "TFirebird.AutoRefresh"));
}

TEST_F(AutoRefreshTest, ReadingTheListAgainOrStoppingNeverMeetsTheFollower) {
    InstallHelper("FirebirdServerA", "--stop-delay 2500");
    Start("FirebirdServerA", 10);
    ASSERT_EQ(WaitState("FirebirdServerA", platform::ServiceState::Running).state, platform::ServiceState::Running);
    TFirebird list;
    ASSERT_FALSE(platform::StopService_sys("FirebirdServerA"));
    list.AutoRefreshInterval = 10ms;
    list.AutoRefresh();
    // The items the follower was started over are freed while it runs; the
    // records find the new items by name.
    for (int i = 0; i < 20; ++i) {
        list.LoadFirebirdServices();
        list.ApplyAutoRefresh();
        EXPECT_NE(Item(list, "FirebirdServerA").ServiceState, S::ssUnknown);
    }
    // A follower waiting out a long interval stops at once when asked.
    list.AutoRefreshInterval = 60s;
    list.AutoRefresh();
    EXPECT_TRUE(list.AutoRefreshRunning()); // the stop takes its seconds
    const auto before = std::chrono::steady_clock::now();
    list.StopAutoRefresh();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_FALSE(list.AutoRefreshRunning());
}

TEST_F(AutoRefreshTest, AServiceManagerThatCannotBeReadEndsTheFollower) {
    InstallHelper("FirebirdServerA");
    TFirebird list;
    ASSERT_EQ(list.Count(), 1);
    testsupport::WriteBytes(HiveFile(), "not a hive");
    list.AutoRefresh();
    ASSERT_TRUE(Ended(list));
    EXPECT_FALSE(list.ApplyAutoRefresh());
    EXPECT_EQ(list.Item(0)->ServiceState, S::ssStopped);
    EXPECT_TRUE(AnyLineHas(Log(), "Error: TFirebird.AutoRefresh: ScManager.Refresh(True): "));
}

} // namespace
