#pragma once
// A server installed from a kit must not serve with the kit's own
// administrator password: before its service is registered, SYSDBA of the
// kit's security database gets the password the program runs with. The
// kit's own tool does it in embedded mode (the kit's server is not running
// yet): isql with "create or alter user" for Firebird 3 and later; gsec for
// 2.5, which has no such statement. Either opens the security database by
// its path, and only when it is a file of the kit's own: a regular file with
// no other name, directly in the kit's folder, which is no link either; an
// alias, a link or a second name could lead to another server's users. The
// password goes to the tool on its input, never on its command line, into a
// file or a log.
#include <string>

namespace fbkit {

// Gives SYSDBA in the security database of the kit of major version `major`
// in kitDir (with trailing delimiter) admin::plumtrees() as its password.
// False, with the reason in `error` (the password masked), when the
// security database is not a file of the kit's own, or the kit's tool did
// not do it or cannot be given that password.
bool SetAdminPassword(int major, const std::string& kitDir, std::string& error);

} // namespace fbkit
