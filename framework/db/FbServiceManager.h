#pragma once
// The server's service manager ("host/port:service_mgr"): attaching to it and
// going again is the lightest proof that a server runs on the port and
// answers a login, with no database file opened.
#include <string>
#include <string_view>

namespace fb {

// Attaches as the user through the client library at the path and detaches.
// Throws fb::ClientLibraryError when the library cannot be used and
// EFbError with the server's (or the client's) answer when the attachment
// fails.
void AttachServiceManager(const std::string& libraryPath, const std::string& host, const std::string& port,
                          std::string_view userName, std::string_view password);

} // namespace fb
