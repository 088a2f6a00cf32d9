#pragma once
// Whether a TCP port can be listened on: a server socket is bound to the
// address and port, put to listening and closed again at once.
#include <string>
#include <system_error>

namespace platform {

// True when listening on address:port worked. False with ec clear when the
// port is taken (someone listens on it, or on it at another local address);
// false with ec set when the socket could not be made at all. A port left in
// TIME_WAIT by an earlier connection counts as free, as it does for a server
// that takes it up.
bool CanListenTcp_sys(const std::string& ipv4Address, int port, std::error_code& ec);

} // namespace platform
