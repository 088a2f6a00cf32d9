// Stopping an item's service that takes its time: the manager answers
// "busy" (1061) while the stop is pending, and the item waits and tries again
// until the service is down.
#include "converter/servers/TFirebirdItem.h"
#include "framework/system/T_RegWin.h"
#include "tests/framework/system/ServiceFixture.h"

#include <algorithm>
#include <thread>

using S = TJclServiceState;

TEST_F(ServiceTest, AStopThatIsPendingIsWaitedForAndTriedAgain) {
    // The manager kills a service that ignores the stop after 1.5 s.
    T_RegWin::ValStrSet("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\WaitToKillServiceTimeout", "1500");
    InstallHelper("FirebirdServerSlow", "--ignore-stop");
    ASSERT_EQ(Start("FirebirdServerSlow", 10).State, S::ssRunning);

    TFirebirdItem item;
    item.ServiceName = "FirebirdServerSlow";
    item.ServiceState = S::ssRunning;
    item.PollSeconds = 0; // each attempt only asks
    int pauses = 0;
    item.Pause = [&](std::chrono::milliseconds) {
        ++pauses;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    EXPECT_TRUE(item.ServiceStop());
    EXPECT_EQ(item.ServiceState, S::ssStopped);
    EXPECT_GE(pauses, 2);
    std::vector<std::string> log;
    for (const auto& l : LogTail())
        log.push_back(l.substr(l.find("] ") + 2));
    auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(has("Warning: TFirebirdItem.ServiceStop: Ждем завершения предыдущей команды."));
    EXPECT_TRUE(has("Info: TFirebirdItem.ServiceStop: Остановлена служба: FirebirdServerSlow"));
}
