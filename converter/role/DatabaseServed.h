#pragma once
// Whether a database is served: a Firebird service of this machine runs on
// the database's port and opens the file for a connection. A server that
// runs, or one that runs on some other port, is not enough.
#include <chrono>
#include <string>

namespace dbserved {

// Why the database in the file is not served through the port, in the
// program's words (a phrase, outside names on one line); empty when a
// connection through it was made (and closed again).
std::string NotServed(const std::string& port, const std::string& file);

// A server just started runs before it listens: when a Firebird service of
// the machine runs on the port, waits, up to the time, until something
// listens there.
void AwaitListener(const std::string& port, std::chrono::milliseconds within = std::chrono::seconds(15));

// A sentence of the program's (a role's ConnectError) as such a phrase: its
// first letter small.
std::string AsPhrase(const std::string& sentence);

} // namespace dbserved
