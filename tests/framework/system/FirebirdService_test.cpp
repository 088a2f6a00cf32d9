// A real Firebird 3 server of a kit, installed and run as a service of the
// emulated machine: started, stopped, disabled and removed through T_Service.
#include "framework/system/T_Service.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"

#include <chrono>
#include <filesystem>
#include <thread>

using namespace testsupport;
using S = TJclServiceState;

class FirebirdServiceTest : public ServiceTest {
protected:
    // isql of the kit as SYSDBA; its exit status.
    int Isql(const std::string& script, std::string& out) const {
        return RunProgram(kit_ + "/isql", {"-q", "-bail"}, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + FbPassword()}, script,
                          out);
    }
    bool Listening() const {
        for (int i = 0; i < 200; ++i) {
            if (PortListening(port_))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string kit_;
    int port_ = 0;
};

TEST_F(FirebirdServiceTest, AKitServerRunsAsAServiceAndObeysItsStartType) {
    const std::string name = "FirebirdServerV3vok";
    std::filesystem::create_directories(Root() + "opt/Firebird");
    kit_ = CopyKit("Firebird_3_x64", Root() + "opt/Firebird");
    port_ = FreeTcpPort();
    SetKitPort(kit_, port_);
    ASSERT_TRUE(T_Service::ServiceInstall(name, "Firebird Server - V3vok", "Firebird Database Server", "LocalSystem",
                                          "\"" + kit_ + "/firebird\" -s V3vok"));

    const TServiceRec started = Start(name, 10);
    ASSERT_EQ(started.Error, "");
    ASSERT_EQ(started.State, S::ssRunning);
    ASSERT_TRUE(Listening()) << "port " << port_;
    const std::string db = Root() + "db/service test.fdb";
    std::filesystem::create_directories(Root() + "db");
    const std::string address = "127.0.0.1/" + std::to_string(port_) + ":" + db;
    std::string out;
    ASSERT_EQ(Isql("create database '" + address +
                       "' default character set WIN1251;\n"
                       "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database;\n",
                   out),
              0)
        << out;
    EXPECT_NE(out.find("3.0."), std::string::npos) << out;

    // Past the supervisor's kill timeout (20 s), so that a server slow to end on
    // a loaded machine is still seen stopped.
    const TServiceRec stopped = T_Service::ServiceStop(name, 0, false, 30);
    EXPECT_EQ(stopped.Error, "");
    ASSERT_EQ(stopped.State, S::ssStopped);
    EXPECT_FALSE(PortListening(port_));
    EXPECT_NE(Isql("connect '" + address + "';\n", out), 0) << out;
    EXPECT_NE(out.find("Failed to establish a connection"), std::string::npos) << out;

    ASSERT_TRUE(T_Service::ServiceStartTypeSet(name, TJclServiceStartType::sstDisabled));
    const TServiceRec refused = T_Service::ServiceStart(name, 2);
    EXPECT_NE(refused.Error.find("Code: 1058."), std::string::npos) << refused.Error;
    EXPECT_EQ(refused.State, S::ssStopped);
    EXPECT_FALSE(PortListening(port_));

    EXPECT_TRUE(T_Service::ServiceUnInstall(name));
    EXPECT_EQ(T_Service::ServiceByName(name).Name, "none");
    EXPECT_TRUE(std::filesystem::exists(kit_ + "/firebird.conf")); // removing a service leaves its files
}
