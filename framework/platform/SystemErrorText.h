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

} // namespace platform
