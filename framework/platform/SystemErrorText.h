#pragma once
// The user's words for a system error: what Windows reads from its message
// table in the language of the machine, Russian for this program's users.
// Texts from outside the program (libcurl's, libarchive's, the C library's
// English strerror) stay in the log; the user is told this.
#include <string>
#include <system_error>

namespace platform {

// The Russian text of an errno or Windows error; for an error of our own
// category, its own message (those are written in Russian).
std::string SystemErrorText(const std::error_code& ec);

// For a log line: the Russian text with the system's own after it.
inline std::string SystemErrorLogText(const std::error_code& ec) {
    const std::string own = SystemErrorText(ec);
    const std::string original = ec.message();
    return own == original ? own : own + " (" + original + ")";
}

// A failed system call told in the user's words: what() is
// "<what>: <SystemErrorText>", the error itself is code(). Thrown where the
// text reaches the user through whatever catches it; the thrower logs the
// system's own words.
class SystemFailure : public std::system_error {
public:
    SystemFailure(std::error_code ec, const std::string& what)
        : std::system_error(ec, what), text_(what + ": " + SystemErrorText(ec)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

} // namespace platform
