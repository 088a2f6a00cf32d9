// The one service start loop: tried again only while the manager's answer
// may change; a refusal for good, a service gone from the list and one that
// ends by itself right after its start end it at once, each with its reason
// in the program's words.
#include "converter/servers/ServiceStartLoop.h"
#include "framework/platform/SystemError.h"
#include "tests/converter/RoleLog.h"
#include "tests/framework/system/ServiceFixture.h"

#include <functional>

namespace {

using S = TJclServiceState;
using servicestart::Outcome;

class ServiceStartLoopTest : public ServiceTest {
public: // for the rows of the table
    void Install(const std::string& args = "") { InstallHelper("Svc", args); }
    void Started() { ASSERT_EQ(Start("Svc", 10).State, S::ssRunning); }
    void Hold(platform::ServiceState state) { HoldInState("Svc", state); }

protected:
    servicestart::Result Run(int attempts, int pollSeconds = 10) {
        servicestart::Options options;
        options.attempts = attempts;
        options.pollSeconds = pollSeconds;
        options.logHead = "Test";
        options.pause = [this](std::chrono::milliseconds) { ++pauses_; };
        return servicestart::StartUntilRunning("Svc", options);
    }
    int Attempts() const {
        int attempts = 0;
        for (const std::string& line : testsupport::ReadLogMessages(DayFile()))
            attempts += line.starts_with("Info: Test: Запуск службы Svc");
        return attempts;
    }
    int pauses_ = 0;
};

struct LoopCase {
    const char* name;
    std::function<void(ServiceStartLoopTest&)> machine;
    Outcome outcome;
    S state;
    int attempts; // start requests made (of 3 allowed)
    std::string why;
    int pollSeconds = 10; // each attempt waits while the service is on its way
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class ServiceStartLoopCases : public ServiceStartLoopTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(ServiceStartLoopCases, EndsAsTheServiceAllows) {
    const LoopCase& c = GetParam();
    c.machine(*this);

    const servicestart::Result result = Run(3, c.pollSeconds);
    if (result.Running())
        T_Service::ServiceStop("Svc", 0, false, 20);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.Running(), c.outcome == Outcome::kRunning);
    EXPECT_EQ(result.rec.State, c.state);
    EXPECT_EQ(result.why, c.why);
    EXPECT_EQ(Attempts(), c.attempts);
    EXPECT_EQ(pauses_, c.attempts - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, ServiceStartLoopCases,
    testing::Values(
        LoopCase{"Running", [](ServiceStartLoopTest& t) { t.Install(), t.Started(); }, Outcome::kRunning,
                 S::ssRunning, 1, ""},
        LoopCase{"Stopped", [](ServiceStartLoopTest& t) { t.Install(); }, Outcome::kRunning, S::ssRunning, 1, ""},
        LoopCase{"Disabled",
                 [](ServiceStartLoopTest& t) {
                     t.Install();
                     T_Service::ServiceStartTypeSet("Svc", TJclServiceStartType::sstDisabled);
                 },
                 Outcome::kRefused, S::ssStopped, 1,
                 "Служба Svc отключена. Включите ее в диспетчере служб: тип запуска \"Автоматически\" или "
                 "\"Вручную\"."},
        LoopCase{"Gone", [](ServiceStartLoopTest&) {}, Outcome::kGone, S::ssUnknown, 1,
                 "Служба Svc не найдена в списке служб."},
        // Its program ends at once: it took the start, another would end the same way.
        LoopCase{"EndsByItself",
                 [](ServiceStartLoopTest&) {
                     ASSERT_TRUE(T_Service::ServiceInstall("Svc", "", "", "LocalSystem", "/bin/false"));
                 },
                 Outcome::kEnded, S::ssStopped, 1, "Служба Svc остановилась сразу после запуска."},
        // A stop under way refuses the start ("already running"): waited
        // out, and the next start gets through.
        LoopCase{"StopUnderWay",
                 [](ServiceStartLoopTest& t) {
                     t.Install("--stop-delay 1500");
                     t.Started();
                     ASSERT_FALSE(platform::StopService_sys("Svc"));
                 },
                 Outcome::kRunning, S::ssRunning, 2, ""},
        // Held starting by someone else: every start is refused as one that
        // may pass, and the attempts run out.
        LoopCase{"HeldStarting",
                 [](ServiceStartLoopTest& t) {
                     t.Install();
                     t.Hold(platform::ServiceState::StartPending);
                 },
                 Outcome::kNotRunning, S::ssStartPending, 3,
                 "Служба Svc не запущена: ее состояние \"SERVICE_START_PENDING\".", 0}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// A refusal for good: the reason in the program's words; the system's text
// (with its code) in the result's record and the log, not in the reason.
TEST_F(ServiceStartLoopTest, TheSystemsTextGoesToTheLogOnly) {
    InstallHelper("Svc");
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("Svc", TJclServiceStartType::sstDisabled));
    const servicestart::Result result = Run(3);
    EXPECT_TRUE(result.Refused());
    EXPECT_EQ(result.rec.ErrorCode, platform::kErrorServiceDisabled);
    EXPECT_EQ(result.why.find("Code:"), std::string::npos) << result.why;
    EXPECT_TRUE(AnyLineHas(testsupport::ReadLogMessages(DayFile()), "Code: 1058."));
}

} // namespace
