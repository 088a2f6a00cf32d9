// Stopping an item's service that takes its time: the manager answers
// "busy" (1061) while the stop is pending, and the item waits and tries again
// until the service is down. A start refused for good is not tried again. A
// start type written through the item is what the item says afterwards.
#include "converter/servers/TFirebirdItem.h"
#include "framework/system/T_RegWin.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/SmallDisk.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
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

// A start the manager refuses for good is tried once, not twelve times about
// 20 s apart: the item says why at once in its own words, which the windows
// and the summary show; the system's text follows in the log only.
TEST_F(ServiceTest, ARefusedStartIsNotTriedAgainAndSaysWhy) {
    InstallHelper("FirebirdServerOff");
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerOff", TJclServiceStartType::sstDisabled));
    TFirebirdItem item;
    item.ServiceName = "FirebirdServerOff";
    item.DisplayName = "Firebird Server - Off";
    item.ServiceState = S::ssStopped;
    int pauses = 0;
    item.Pause = [&](std::chrono::milliseconds) { ++pauses; };

    EXPECT_FALSE(item.ServiceStart());
    EXPECT_TRUE(item.StartRefused);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(item.ServiceState, S::ssStopped);
    EXPECT_EQ(item.MsgError, "Служба Firebird Server - Off отключена. Включите ее в окне \"Настройка Firebird\" или в "
                             "диспетчере служб: тип запуска \"Автоматически\" или \"Вручную\".");
    int attempts = 0, errors = 0, systemTexts = 0;
    for (const auto& l : LogTail()) {
        attempts += l.find("Info: TFirebirdItem.ServiceStart: Запуск службы FirebirdServerOff") != std::string::npos;
        errors += l.find("Error: TFirebirdItem.ServiceStart: Служба Firebird Server - Off отключена.") !=
                  std::string::npos;
        systemTexts += l.find("NtSvc.Start(False): System Error.  Code: 1058.") != std::string::npos;
    }
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(systemTexts, 1);

    // Enabled, the same item starts it; the refusal is no longer told.
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerOff", TJclServiceStartType::sstDemand));
    EXPECT_TRUE(item.ServiceStart());
    EXPECT_FALSE(item.StartRefused);
    EXPECT_EQ(item.ServiceState, S::ssRunning);
    EXPECT_TRUE(item.ServiceStop());
}

// Each start the manager refuses for good, whatever state the service is
// in, is asked for once and not waited for (the item would otherwise wait
// ten minutes for the running state): the item says why in the words of its
// code; the system's text follows in the log.
TEST_F(ServiceTest, EachRefusalForGoodEndsTheStartAtOnceInItsOwnWords) {
    const std::string garbage = Root() + "garbage";
    testsupport::WriteBytes(garbage, "no program at all\n");
    std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
    const std::string gone = Root() + "no/such/firebird", notDir = garbage + "/firebird";
    const struct {
        const char* instance;
        std::string program; // empty: the helper; none: not installed
        bool disabled;
        bool paused; // left paused by someone else
        int code;
        std::string words;
        std::string account = "";
        bool hostMissing = false; // the service host (the supervisor) is not there
    } cases[] = {
        {"Disabled", "", true, false, 1058, TFirebirdItem::DisabledText("Firebird Server - Disabled")},
        {"Paused", "", true, true, 1058, TFirebirdItem::DisabledText("Firebird Server - Paused")},
        {"Gone", gone, false, false, 2, "Не найдена программа службы Firebird Server - Gone: " + gone},
        {"NotDir", notDir, false, false, 3, "Не найдена программа службы Firebird Server - NotDir: " + notDir},
        {"Garbage", garbage, false, false, 193,
         "Программа службы Firebird Server - Garbage не может быть запущена: " + garbage},
        {"Missing", "none", false, false, 1060, "Служба Firebird Server - Missing не найдена в списке служб."},
        // Windows answers a paused service's start "already running": only a
        // continue would run it again, which this program never asks.
        {"PausedOnly", "", false, true, 1056,
         "Служба Firebird Server - PausedOnly приостановлена и не может быть запущена. Возобновите ее работу в "
         "диспетчере служб или остановите ее."},
        {"Stranger", "", false, false, 1069,
         "Служба Firebird Server - Stranger не может быть запущена: не удалось войти в систему под ее учетной "
         "записью. Проверьте учетную запись службы в диспетчере служб.",
         ".\\firebird"},
        // Not the service's program that is missing, but the program that runs every service.
        {"NoHost", "", false, false, 1063,
         "Не найдена программа запуска служб: служба Firebird Server - NoHost не может быть запущена. "
         "Переустановите программу.",
         "", true}};
    for (const auto& c : cases) {
        const std::string name = "FirebirdServer" + std::string(c.instance);
        SCOPED_TRACE(name);
        const std::string commandLine = c.program.empty() ? "\"" + Helper() + "\" service"
                                                          : "\"" + c.program + "\" -s " + c.instance;
        if (c.program != "none") {
            ASSERT_TRUE(T_Service::ServiceInstall(name, "", "", c.account, commandLine));
        }
        if (c.disabled) {
            ASSERT_TRUE(T_Service::ServiceStartTypeSet(name, TJclServiceStartType::sstDisabled));
        }
        if (c.paused)
            HoldInState(name, platform::ServiceState::Paused);
        // An empty file system over the tools folder, for this thread only.
        std::optional<testsupport::SmallDisk> noHost;
        if (c.hostMissing) {
            noHost.emplace(fs::path(SVCHOST_TOOL).parent_path(), 1 << 20);
            ASSERT_FALSE(fs::exists(SVCHOST_TOOL));
        }
        TFirebirdItem item;
        item.ServiceName = name;
        item.DisplayName = "Firebird Server - " + std::string(c.instance);
        item.FileName = commandLine;
        item.ServiceState = c.paused ? S::ssPaused : S::ssStopped;
        item.PollSeconds = 600;
        int pauses = 0;
        item.Pause = [&](std::chrono::milliseconds) { ++pauses; };

        EXPECT_FALSE(item.ServiceStart());
        EXPECT_TRUE(item.StartRefused);
        EXPECT_EQ(pauses, 0);
        EXPECT_EQ(item.MsgError, c.words);
        int attempts = 0, systemTexts = 0;
        for (const auto& l : LogTail()) {
            attempts += l.substr(l.find("] ") + 2) == "Info: TFirebirdItem.ServiceStart: Запуск службы " + name;
            systemTexts +=
                l.find("NtSvc.Start(False): System Error.  Code: " + std::to_string(c.code) + ".") != std::string::npos;
        }
        EXPECT_EQ(attempts, 1);
        EXPECT_GE(systemTexts, 1);
    }
}

// A start type written through the item is the item's too (a conversion
// disables the old server so).
TEST_F(ServiceTest, AStartTypeWrittenThroughTheItemIsTheItemsToo) {
    InstallHelper("FirebirdServerOld");
    TFirebirdItem item;
    item.ServiceName = "FirebirdServerOld";
    item.ServiceStartType = TJclServiceStartType::sstAuto;
    EXPECT_TRUE(item.ServiceStartTypeSet(TJclServiceStartType::sstDisabled));
    EXPECT_EQ(item.ServiceStartType, TJclServiceStartType::sstDisabled);
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerOld").StartType, TJclServiceStartType::sstDisabled);
}
