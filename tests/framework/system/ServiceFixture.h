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

    static std::string Helper() { return testsupport::TestHelperPath(); }

private:
    std::vector<std::string> started_;
};
