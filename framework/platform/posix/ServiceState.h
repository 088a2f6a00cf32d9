#pragma once
// The state file of one service, shared by the callers that start and stop
// it and by its supervisor (tools/svchost). One file per service,
// <root>/Tovan/services/<NAME>.state (the name with Latin letters upper-cased,
// as service names ignore their case), lines "key=value". Writers hold an
// exclusive flock on it, readers a shared one. Opening it for writing is the
// right to control the service.
#include "framework/platform/Processes.h"
#include "framework/platform/ServiceManager.h"
#include "framework/platform/UniqueFd.h"

#include <cstdint>
#include <string>
#include <system_error>

namespace platform::svc {

struct ServiceRecord {
    ServiceState state = ServiceState::Stopped;
    std::string boot; // the boot the pids belong to
    ProcessIdentity supervisor;
    ProcessIdentity process;
    int exitCode = 0;
};

// What a reader is to believe: a state whose supervisor and process are
// both gone, or that an earlier boot left, is Stopped.
ServiceState EffectiveState(const ServiceRecord& rec);

std::string ServicesDir(); // with trailing "/"
// The service's files without extension: <dir>/<NAME>.
std::string ServiceFileBase(const std::string& name);

class StateFile {
public:
    StateFile() = default;
    // Opens (creating it and its folder) for writing and waits for the
    // exclusive lock. EACCES/EPERM/EROFS here mean "no right to control".
    static StateFile Lock(const std::string& name, std::error_code& ec);
    // A descriptor opened and locked by someone else (the supervisor gets
    // the caller's): the lock is theirs and ours until both close.
    static StateFile Adopt(UniqueFd fd);

    explicit operator bool() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }
    ServiceRecord Read() const;
    bool Write(const ServiceRecord& rec, std::error_code& ec);
    void Close() { fd_.reset(); }

private:
    UniqueFd fd_;
};

// Under a shared lock; a service without a state file is stopped.
ServiceRecord ReadRecord(const std::string& name, std::error_code& ec);

} // namespace platform::svc
