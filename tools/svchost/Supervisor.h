#pragma once
// One running service: its process, started from the registry's ImagePath
// under the supervisor's own user (only Windows' built-in accounts log on:
// another ObjectName is refused with 1069), watched until it ends, and the
// service's state file kept up to date.
//   START_PENDING  from the start until the process has lived kRunningAfter
//   RUNNING        then
//   STOP_PENDING   after a stop request (SIGTERM to the supervisor): the
//                  process gets SIGTERM, and SIGKILL for its whole group
//                  when it is still there after WaitToKillServiceTimeout
//   STOPPED        once it has ended; what is left of its group is killed
#include "framework/platform/UniqueFd.h"
#include "framework/platform/posix/ServiceState.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class Supervisor {
public:
    // startLock: the state file as the starter locked it; answer: where the
    // starter waits for "<Windows error number>\n" (0: the process started).
    Supervisor(std::string name, platform::svc::StateFile startLock, platform::UniqueFd answer);
    int Run();

private:
    struct Launch {
        std::vector<std::string> argv;
        std::vector<std::string> env;
        std::chrono::milliseconds stopTimeout{20000};
    };
    Launch ReadLaunch(int& error) const;
    int StartProcess();
    void Answer(int error);
    void Watch();
    void Finish();
    // Changes the record under the state file's lock.
    void Record(const std::function<void(platform::svc::ServiceRecord&)>& change);

    std::string name_;
    platform::svc::StateFile startLock_;
    platform::UniqueFd answer_;
    Launch launch_;
    int pid_ = 0;
    platform::UniqueFd pidfd_;
    bool stopRequested_ = false;
};
