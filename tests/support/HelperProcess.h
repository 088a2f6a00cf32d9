#pragma once
// A dbc_testhelper (or any program) started as a child of the test, owned:
// killed and reaped when the object dies.
#include "framework/platform/Spawn.h"
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Full path of the dbc_testhelper executable.
std::string TestHelperPath();

class HelperProcess {
public:
    // Starts the program; env entries "NAME=value" are set over ours.
    HelperProcess(std::vector<std::string> argv, std::vector<std::string> env = {});
    // dbc_testhelper with the mode and its arguments.
    static HelperProcess Helper(const std::string& mode, std::vector<std::string> args = {},
                                std::vector<std::string> env = {});

    int pid() const { return child_.pid(); }
    // True when the program printed "ready" before the time-out.
    bool WaitReady(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // True when the program printed the line before the time-out.
    bool WaitLine(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The exit status once ended within the time-out.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool Running() { return child_.Running(); }
    platform::ChildProcess& child() { return child_; }

private:
    platform::ChildProcess child_;
    platform::UniqueFd out_;
    std::string buffered_;
};

} // namespace testsupport
