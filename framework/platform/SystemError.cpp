#include "framework/platform/SystemError.h"

namespace platform {

std::error_code ToWinError(const std::error_code& ec) {
    if (!ec || ec.category() == WinErrorCategory())
        return ec;
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return WinError(WinCodeFromErrno(ec.value()));
    return WinError(kErrorInternal);
}

std::string OsErrorText(const std::error_code& ec) {
    const std::error_code win = ToWinError(ec);
    // An error of our own has no system code of its own but says what happened.
    const bool own = ec && ec.category() != WinErrorCategory() && ec.category() != std::generic_category() &&
                     ec.category() != std::system_category();
    return "System Error.  Code: " + std::to_string(win.value()) + ".\r\n" + (own ? ec.message() : win.message());
}

} // namespace platform
