#pragma once
// A server installed from a kit must not serve with the kit's own
// administrator password: before its service is registered, SYSDBA of the
// kit's security database gets the password the program runs with. The
// kit's own isql does it in embedded mode (the kit's server is not running
// yet); the statement, password included, goes to isql on its input, never
// on its command line, into a file or a log.
#include <string>

namespace fbkit {

// Creates or alters SYSDBA in the security database of the kit whose
// programs lie in programDir, with admin::plumtrees() as its password. False,
// with the reason in `error` (the password masked), when isql did not do it.
bool SetAdminPassword(const std::string& programDir, std::string& error);

} // namespace fbkit
