// The Firebird window while the service list's follower runs: the window
// reads the items (painting), refreshes its tree and has its worker read the
// list again (freeing the items) while the follower watches one service stop
// slowly and another start; the window's thread takes the follower's records
// between its actions. Run under the sanitizers, nothing may be reported.
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"
#include "tests/converter/ui/FormFirebirdFixture.h"
#include "tests/support/HelperProcess.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using PS = platform::ServiceState;

namespace {

class FormAutoRefreshTest : public FormFirebirdFixture<> {
protected:
    void TearDown() override {
        form_.reset();
        for (const std::string& name : {std::string("FirebirdServerSlowStop"), std::string("FirebirdServerStarting")}) {
            platform::StopService_sys(name);
            WaitState(name, PS::Stopped);
        }
        FormFirebirdFixture<>::TearDown();
    }
    static void Install(const std::string& name, const std::string& args = "") {
        ASSERT_TRUE(T_Service::ServiceInstall(name, name + " display", "", "LocalSystem",
                                              "\"" + testsupport::TestHelperPath() + "\" service " + args));
    }
    static PS WaitState(const std::string& name, PS state) {
        PS now = PS::Unknown;
        for (int i = 0; i < 400; ++i) {
            std::error_code ec;
            now = platform::QueryServiceStatus_sys(name, ec).state;
            if (now == state)
                break;
            std::this_thread::sleep_for(50ms);
        }
        return now;
    }
    std::string StateShown(const std::string& serviceName) const {
        TVirtualNode* node = NodeOf(serviceName);
        return node != nullptr ? Tree().GetText(node, 1).toStdString() : "";
    }
};

TEST_F(FormAutoRefreshTest, TheWindowReadsAndRefreshesItsListWhileTheFollowerRuns) {
    Install("FirebirdServerSlowStop", "--stop-delay 1500");
    Install("FirebirdServerStarting");
    ASSERT_FALSE(platform::StartService_sys("FirebirdServerSlowStop"));
    ASSERT_EQ(WaitState("FirebirdServerSlowStop", PS::Running), PS::Running);
    MakeParam();
    TFormFirebird& form = Open();
    ASSERT_EQ(StateShown("FirebirdServerSlowStop"), "Выполняется");
    ASSERT_EQ(StateShown("FirebirdServerStarting"), "Остановлена");

    ASSERT_FALSE(platform::StopService_sys("FirebirdServerSlowStop"));
    ASSERT_FALSE(platform::StartService_sys("FirebirdServerStarting"));
    std::atomic<bool> fresh{false};
    List().AutoRefreshInterval = 20ms;
    List().AutoRefresh([&fresh] { fresh = true; });

    int refreshes = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (List().AutoRefreshRunning() && std::chrono::steady_clock::now() < end) {
        form.grab(); // every shown cell read from the items
        if (fresh.exchange(false) && List().ApplyAutoRefresh())
            form.ActFormResetExecute();
        form.ActRefreshExecute(); // the worker frees the items and reads them again
        ++refreshes;
    }
    ASSERT_FALSE(List().AutoRefreshRunning());
    EXPECT_GT(refreshes, 1);

    // What a pass found reaches the tree once the window's thread takes it:
    // the items are made stale first, so only the records can mend them.
    for (const auto& item : List().Items)
        item->ServiceState = TJclServiceState::ssPaused;
    form.ActFormResetExecute();
    ASSERT_EQ(StateShown("FirebirdServerSlowStop"), T_Service::ServiceStateToStr(TJclServiceState::ssPaused));
    List().AutoRefresh(); // one pass: nothing is between states any more
    for (int i = 0; i < 400 && List().AutoRefreshRunning(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(List().ApplyAutoRefresh());
    form.ActFormResetExecute();
    EXPECT_EQ(StateShown("FirebirdServerSlowStop"), "Остановлена");
    EXPECT_EQ(StateShown("FirebirdServerStarting"), "Выполняется");
    EXPECT_TRUE(messages_.empty());
}

} // namespace
