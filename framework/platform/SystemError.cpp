#include "framework/platform/SystemError.h"

#include <charconv>
#include <string_view>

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

int OsErrorCode(const std::string& text) {
    constexpr std::string_view kCode = "Code: ";
    const size_t at = text.find(kCode);
    if (at == std::string::npos)
        return 0;
    int code = 0;
    const char* first = text.data() + at + kCode.size();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, code);
    return ec == std::errc() && end != last && *end == '.' ? code : 0;
}

} // namespace platform
