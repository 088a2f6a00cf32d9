#pragma once
// Windows error numbers and their texts. The program's callers tell failures
// apart by the number (5 access denied, 1061 a service that cannot take a
// request now, ...), carried as a value beside the text, so the POSIX
// stand-ins report in the same numbers; errno values are mapped at the
// platform edge.
#include <cerrno>
#include <string>
#include <system_error>

namespace platform {

// errno as an error code (POSIX numbers).
inline std::error_code Errno() { return {errno, std::generic_category()}; }

enum WinErrorCode : int {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorAccessDenied = 5,
    kErrorDiskFull = 112,
    kErrorInvalidName = 123,
    kErrorBadExeFormat = 193,
    kErrorBadDb = 1009,
    kErrorServiceRequestTimeout = 1053,
    kErrorServiceAlreadyRunning = 1056,
    kErrorServiceDisabled = 1058,
    kErrorServiceDoesNotExist = 1060,
    kErrorServiceCannotAcceptCtrl = 1061,
    kErrorServiceNotActive = 1062,
    // Here: the service host (the supervisor that runs every service) is missing.
    kErrorFailedServiceControllerConnect = 1063,
    kErrorProcessAborted = 1067,
    kErrorServiceLogonFailed = 1069,
    kErrorInternal = 1359,
};

// Values are Windows error numbers; message() is the system's text.
const std::error_category& WinErrorCategory();
inline std::error_code WinError(int code) { return {code, WinErrorCategory()}; }

// The Windows number for an errno value (EACCES, EPERM, EROFS -> 5, ...);
// values without a counterpart become kErrorInternal.
int WinCodeFromErrno(int err);
// Any error code in Windows numbers: WinErrorCategory passes through,
// generic/system (errno) values are mapped.
std::error_code ToWinError(const std::error_code& ec);

// "System Error.  Code: <n>." CR LF and the text: the form in which the
// platform's errors are shown and logged (<n> as ToWinError gives it).
std::string OsErrorText(const std::error_code& ec);

} // namespace platform
