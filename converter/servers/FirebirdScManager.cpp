/*
 * Reads the machine's services for the Firebird service list and converts the manager's start
 * codes and states to the list's enums.
 */
#include "converter/servers/FirebirdScManager.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/SystemError.h"

#include <string>

namespace fbscm {

// ok tells an empty machine from a list that failed to read; a failure is logged once with op.
std::vector<platform::ServiceInfo> ReadServices(const char* op, bool& ok) {
    std::error_code ec;
    auto services = platform::EnumServices_sys(ec);
    ok = !ec;
    if (ec) {
        WriteLog(std::string("Error: TFirebird.") + op + ": ScManager.Refresh(True): " + platform::OsErrorText(ec));
        return {};
    }
    return services;
}

// Codes 0 to 4 map to the enum by value; any higher code is shown as disabled.
TJclServiceStartType StartTypeOf(uint32_t start) {
    return start <= 4 ? static_cast<TJclServiceStartType>(start) : TJclServiceStartType::sstDisabled;
}

} // namespace fbscm
