// The services a run stopped: remembered from the source's attached programs,
// started again at the end, listed for the report.
#include "converter/role/TParam.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/FileBytes.h"

#include <memory>

namespace {

using S = TJclServiceState;

TServiceRec Stopped(const std::string& name, S state = S::ssStopped) {
    TServiceRec rec;
    rec.Name = name;
    rec.State = state;
    return rec;
}

class StoppedServicesTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        param_ = std::make_unique<TParamScope>(std::vector<std::string>{}, layout_.executable);
    }
    void TearDown() override {
        param_.reset();
        ServiceTest::TearDown();
    }
    TParam& Param() { return **param_; }
    std::unique_ptr<TParamScope> param_;
};

} // namespace

TEST_F(StoppedServicesTest, OnlyTheStoppedOnesAreStartedAgain) {
    InstallHelper("SvcA");
    InstallHelper("SvcB");
    ASSERT_EQ(Start("SvcA", 10).State, S::ssRunning);
    TParam& p = Param();
    p.StoppedServices = {Stopped("SvcA", S::ssRunning), Stopped("SvcB")};
    EXPECT_EQ(p.StoppedServicesToStr(true), "Service=SvcB Остановлена\r\n");

    EXPECT_TRUE(p.ServicesStart());
    Start("SvcB", 0); // already running; stopped again when the test ends
    EXPECT_EQ(T_Service::ServiceByName("SvcB").State, S::ssRunning);
    EXPECT_EQ(p.StoppedServicesToStr(true), "");
    EXPECT_EQ(p.StoppedServicesToStr(false), "Service=SvcA Выполняется\r\nService=SvcB Выполняется\r\n");
}

// A service removed (or renamed) during the run, and one the manager refuses
// for good: neither is started, each stays listed for the next try, the list
// says which is gone, and each is named with why in the program's words.
TEST_F(StoppedServicesTest, AServiceThatDoesNotStartIsNamedWithWhy) {
    InstallHelper("Gone");
    InstallHelper("Off");
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("Off", TJclServiceStartType::sstDisabled));
    TParam& p = Param();
    p.ServiceStartPolls = 1;
    p.StoppedServices = {Stopped("Gone"), Stopped("Off")};
    ASSERT_TRUE(T_Service::ServiceUnInstall("Gone"));

    EXPECT_FALSE(p.ServicesStart());
    EXPECT_EQ(p.StoppedServicesToStr(true), "Service=Gone не найдена в списке служб\r\nService=Off Остановлена\r\n");
    const std::string off = "Служба Off отключена. Включите ее в диспетчере служб: тип запуска \"Автоматически\" или "
                            "\"Вручную\".";
    EXPECT_EQ(p.ServicesNotRunning(), (std::vector<std::string>{"Служба Gone не найдена в списке служб.", off}));
    // Refused for good: each asked once.
    int starts = 0;
    for (const std::string& m : testsupport::ReadLogMessages(DayFile()))
        starts += m.starts_with("Info: TParam.ServicesStart: Запуск службы ");
    EXPECT_EQ(starts, 2);

    // Enabled again, the next try starts it; the one that is gone stays named.
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("Off", TJclServiceStartType::sstDemand));
    EXPECT_FALSE(p.ServicesStart());
    Start("Off", 0); // running: stopped again when the test ends
    EXPECT_EQ(p.StoppedServicesToStr(true), "Service=Gone не найдена в списке служб\r\n");
    EXPECT_EQ(p.ServicesNotRunning(), std::vector<std::string>{"Служба Gone не найдена в списке служб."});
    p.StoppedServices.clear();
    EXPECT_TRUE(p.ServicesStart()); // nothing to start
}

// A service still stopping (someone stopped it, or the run's own stop is
// slow) refuses a start for a while: waited out and tried again.
TEST_F(StoppedServicesTest, AStopStillUnderWayIsWaitedOut) {
    InstallHelper("Slow", "--stop-delay 1500");
    ASSERT_EQ(Start("Slow", 10).State, S::ssRunning);
    ASSERT_FALSE(platform::StopService_sys("Slow"));
    TParam& p = Param();
    p.StoppedServices = {Stopped("Slow")};
    EXPECT_TRUE(p.ServicesStart());
    EXPECT_EQ(T_Service::ServiceByName("Slow").State, S::ssRunning);
    EXPECT_EQ(p.StoppedServicesToStr(true), "");
}

// Started again but stopped since: named with the state it has at the end.
TEST_F(StoppedServicesTest, WhatRunsIsJudgedAtTheEnd) {
    InstallHelper("Later");
    TParam& p = Param();
    p.StoppedServices = {Stopped("Later")};
    EXPECT_TRUE(p.ServicesStart());
    EXPECT_TRUE(p.ServicesNotRunning().empty());
    ASSERT_EQ(T_Service::ServiceStop("Later", 0, false, 20).State, S::ssStopped);
    EXPECT_EQ(p.ServicesNotRunning(),
              std::vector<std::string>{"Служба Later не запущена: ее состояние \"Остановлена\"."});
}

// Every stopped service behind the source's programs is remembered once, and
// so is one this tool asked to stop that is still marked attached.
TEST_F(StoppedServicesTest, TheSourcesInactiveServicesAreRemembered) {
    TParam& p = Param();
    auto add = [&](const std::string& service, bool isService, bool active, bool askedToStop = false) {
        auto item = std::make_unique<TApplItem>(p.rDBWork->Count(), 100 + p.rDBWork->Count(), "/opt/x");
        item->IsService = isService;
        item->IsActive = active;
        item->ServiceName = service;
        item->ServiceNeedOn = askedToStop;
        p.rDBWork->Items.push_back(std::move(item));
    };
    add("Keeper", true, false);
    add("Keeper", true, false);
    add("Running", true, true);
    add("", false, false);
    add("Sync", true, false);
    add("Asked", true, true, true);
    p.StoppedServices = {Stopped("Sync", S::ssRunning)};
    EXPECT_TRUE(p.ServicesAdd());
    ASSERT_EQ(p.StoppedServices.size(), 3u);
    EXPECT_EQ(p.StoppedServices[1].Name, "Keeper");
    EXPECT_EQ(p.StoppedServices[1].State, S::ssStopped);
    EXPECT_EQ(p.StoppedServices[2].Name, "Asked");
    EXPECT_EQ(p.StoppedServices[2].State, S::ssStopped);
    EXPECT_TRUE(p.ServicesAddFrom(nullptr));
}
