#pragma once
// The service manager as the Firebird service list reads it: every service
// of the machine, or an empty list when it cannot be read (logged with the
// reading operation's name), and the manager's start types as the list's.
#include "framework/platform/ServiceManager.h"
#include "framework/system/TServiceRec.h"

#include <cstdint>
#include <vector>

namespace fbscm {

// "Error: TFirebird.<op>: ScManager.Refresh(True): <why>" when the list cannot be read.
std::vector<platform::ServiceInfo> ReadServices(const char* op, bool& ok);
inline std::vector<platform::ServiceInfo> ReadServices(const char* op) {
    bool ok = false;
    return ReadServices(op, ok);
}

TJclServiceStartType StartTypeOf(uint32_t start);
inline TJclServiceState StateOf(const platform::ServiceInfo& s) { return static_cast<TJclServiceState>(s.status.state); }

} // namespace fbscm
