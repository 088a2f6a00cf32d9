#pragma once
// A machine root with services that run dbc_testhelper's "service" mode.
// Every service a test started is stopped (and, if it will not stop,
// killed) when the test ends.
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/HelperProcess.h"

#include <string>
#include <vector>

class ServiceTest : public MachineRootTest {
protected:
    void TearDown() override;

    // Installs a service whose command line is the helper, quoted, its mode and args.
    void InstallHelper(const std::string& name, const std::string& args = "");
    // Remembers the name for the clean-up.
    TServiceRec Start(const std::string& name, int timeout);
    // Polls the manager (up to 20 s) until the service is in the state.
    platform::ServiceStatus WaitState(const std::string& name, platform::ServiceState state);
    // Waits (up to 20 s) for a file the helper writes; its lines.
    std::vector<std::string> WaitRecord(const std::string& path);
    // Writes the service's state as its supervisor would, the supervisor and
    // process being this test's: the manager takes the service to be in the
    // state (one a service of ours never stays in, such as paused) while the
    // test lives. The clean-up leaves it alone.
    void HoldInState(const std::string& name, platform::ServiceState state);

    static std::string Helper() { return testsupport::TestHelperPath(); }

private:
    std::vector<std::string> started_;
};
