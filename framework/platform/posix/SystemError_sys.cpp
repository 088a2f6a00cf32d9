/*
 * Supplies a "windows" error category whose messages come from a fixed English table keyed by the
 * kError constants. It also maps errno values onto those constants, so POSIX failures can be
 * reported in the same codes as on Windows. The mapping is many-to-one and lossy: the original
 * errno value does not survive it.
 */
#include "framework/platform/SystemError.h"

#include <cerrno>

// Windows reads these texts from the system's message table; here they are the
// few the program can meet, in the English wording of the system.
namespace platform {

namespace {

const char* WinText(int code) {
    switch (code) {
    case kErrorSuccess:
        return "The operation completed successfully.";
    case kErrorFileNotFound:
        return "The system cannot find the file specified.";
    case kErrorPathNotFound:
        return "The system cannot find the path specified.";
    case kErrorAccessDenied:
        return "Access is denied.";
    case kErrorDiskFull:
        return "There is not enough space on the disk.";
    case kErrorInvalidName:
        return "The filename, directory name, or volume label syntax is incorrect.";
    case kErrorBadExeFormat:
        // The "%1" placeholder is returned as it stands; nothing here substitutes a file name.
        return "%1 is not a valid Win32 application.";
    case kErrorBadDb:
        return "The configuration registry database is corrupt.";
    case kErrorServiceRequestTimeout:
        return "The service did not respond to the start or control request in a timely fashion.";
    case kErrorServiceAlreadyRunning:
        return "An instance of the service is already running.";
    case kErrorServiceDisabled:
        return "The service cannot be started, either because it is disabled or because it has no enabled devices "
               "associated with it.";
    case kErrorServiceDoesNotExist:
        return "The specified service does not exist as an installed service.";
    case kErrorServiceCannotAcceptCtrl:
        return "The service cannot accept control messages at this time.";
    case kErrorServiceNotActive:
        return "The service has not been started.";
    case kErrorFailedServiceControllerConnect:
        return "The service process could not connect to the service controller.";
    case kErrorProcessAborted:
        return "The process terminated unexpectedly.";
    case kErrorServiceLogonFailed:
        return "The service did not start due to a logon failure.";
    case kErrorInternal:
        return "An internal error occurred.";
    default:
        return nullptr;
    }
}

class WinCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    std::string message(int code) const override {
        const char* text = WinText(code);
        // An unlisted code, say 42, gives "Unknown error 42.".
        return text != nullptr ? text : "Unknown error " + std::to_string(code) + ".";
    }
};

} // namespace

// A function-local static is constructed once, on first call. Every caller therefore gets the same
// object, which is what category comparisons by address depend on.
const std::error_category& WinErrorCategory() {
    static const WinCategory category;
    return category;
}

// errno 0 becomes success. EACCES, EPERM and EROFS all become access denied. Any value not listed,
// for example EIO, becomes kErrorInternal.
int WinCodeFromErrno(int err) {
    switch (err) {
    case 0:
        return kErrorSuccess;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrorAccessDenied;
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
        // A path part that is not a folder is reported as a missing path, not a missing file.
        return kErrorPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
        return kErrorInvalidName;
    case ENOEXEC:
        return kErrorBadExeFormat;
    case ENOSPC:
    case EDQUOT:
        return kErrorDiskFull;
    default:
        return kErrorInternal;
    }
}

} // namespace platform
