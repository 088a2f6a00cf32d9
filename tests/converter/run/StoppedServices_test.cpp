// The services a run stopped: remembered from the source's attached programs,
// started again at the end, listed for the report.
#include "converter/role/TParam.h"
#include "tests/framework/system/ServiceFixture.h"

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

TEST_F(StoppedServicesTest, AServiceThatDoesNotStartStaysListedForTheNextTry) {
    TParam& p = Param();
    p.ServiceStartPolls = 1;
    p.StoppedServices = {Stopped("NoSuchService")};
    EXPECT_FALSE(p.ServicesStart());
    EXPECT_EQ(p.StoppedServicesToStr(true), "Service=NoSuchService Остановлена\r\n");
    p.StoppedServices.clear();
    EXPECT_TRUE(p.ServicesStart()); // nothing to start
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
