/*
 * Helpers for service tests: they install services that run the test helper, start them while
 * recording their names, poll the service manager or a file the helper writes, and forge a
 * service's state file. Started names collect in started_. TearDown walks them and stops each one
 * before the machine root's own teardown runs.
 */
#include "tests/framework/system/ServiceFixture.h"

#include "framework/platform/Processes.h"
#include "framework/platform/posix/ServiceState.h"
#include "tests/support/FileBytes.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

void ServiceTest::TearDown() {
    for (const std::string& name : started_) {
        platform::StopService_sys(name);
        std::error_code ec;
        // Up to 200 polls 50 ms apart, about 10 s; on the last poll, a service that has still not
        // stopped is killed by pid.
        for (int i = 0; i < 200; ++i) {
            const auto status = platform::QueryServiceStatus_sys(name, ec);
            if (status.state == platform::ServiceState::Stopped)
                break;
            // The check pid > 1 keeps kill away from 0, which would signal this test's own process
            // group, and from init.
            if (i == 199 && status.pid > 1)
                ::kill(status.pid, SIGKILL);
            std::this_thread::sleep_for(50ms);
        }
    }
    // Runs last so that the services are stopped while their root still exists.
    MachineRootTest::TearDown();
}

void ServiceTest::InstallHelper(const std::string& name, const std::string& args) {
    ASSERT_TRUE(T_Service::ServiceInstall(name, name + " display", "A test service", "LocalSystem",
                                          "\"" + Helper() + "\" service " + args));
}

TServiceRec ServiceTest::Start(const std::string& name, int timeout) {
    // The name is recorded before starting, so a start that fails or times out is still stopped in
    // TearDown.
    started_.push_back(name);
    return T_Service::ServiceStart(name, timeout);
}

platform::ServiceStatus ServiceTest::WaitState(const std::string& name, platform::ServiceState state) {
    platform::ServiceStatus status;
    for (int i = 0; i < 400; ++i) {
        std::error_code ec;
        status = platform::QueryServiceStatus_sys(name, ec);
        if (status.state == state)
            break;
        std::this_thread::sleep_for(50ms);
    }
    return status;
}

std::vector<std::string> ServiceTest::WaitRecord(const std::string& path) {
    // If the file never appears, the stream below fails to open and the result is empty.
    for (int i = 0; i < 400 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(50ms);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void ServiceTest::HoldInState(const std::string& name, platform::ServiceState state) {
    const platform::ProcessIdentity self = platform::IdentityOf(::getpid());
    const std::string us = std::to_string(self.pid) + " " + std::to_string(self.startTime);
    std::filesystem::create_directories(platform::svc::ServicesDir());
    testsupport::WriteBytes(platform::svc::ServiceFileBase(name) + ".state",
                            "state=" + std::to_string(static_cast<int>(state)) + "\nboot=" + platform::BootId() +
                                "\nsupervisor=" + us + "\nprocess=" + us + "\nexit=0\n");
}
