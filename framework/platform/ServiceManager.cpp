/*
 * Sorts service failures by Windows number into those that retrying cannot mend (true) and every
 * other one.
 */
#include "framework/platform/ServiceManager.h"

#include "framework/platform/SystemError.h"

namespace platform {

bool RefusedForGood(const std::error_code& ec) {
    // Errno codes are mapped first, so EACCES counts here as access denied (5).
    switch (ToWinError(ec).value()) {
    case kErrorFileNotFound:
    case kErrorPathNotFound:
    case kErrorAccessDenied:
    case kErrorInvalidName:
    case kErrorBadExeFormat:
    case kErrorServiceDisabled:
    case kErrorServiceDoesNotExist:
        return true;
    default:
        return false;
    }
}

} // namespace platform
