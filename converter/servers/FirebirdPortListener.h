#pragma once
// Who answers on a port where a Firebird tool connects. Given a database
// file's path, a tool (gbak) first tries the port that its kit's
// firebird.conf names on the local host, and opens the file with its own
// engine only when nobody listens there. A server there does the work itself; another program that takes the
// connection and never answers keeps the tool waiting for good. So before a
// tool runs, what listens on its port must be nobody or the server meant.
#include <string>

class TFirebirdItem;

namespace fbport {

struct PortListener {
    enum class Kind {
        Nobody,  // the tool works with its own engine
        Server,  // the server's own process (its service's process or one below it)
        Other,   // another program
        Unknown, // the port could not be looked at
    };
    Kind kind = Kind::Nobody;
    int pid = 0;       // Other: the program's process; 0 when it may not be looked into
    std::string exe;   // Other: its program, when known
    std::string error; // Unknown: why
};

// The port the programs in the folder try first: the one their kit's
// firebird.conf names, 3050 when it names none (or there is none).
std::string ToolPort(const std::string& programDir);

// What listens on the port at an address a connection to the local host
// reaches. server (may be null) is the server whose process may be there.
PortListener WhoListens(const std::string& port, const TFirebirdItem* server);

// Why no tool may connect to the port, for a listener that is another program
// or could not be looked at: "На порту N работает не сервер Firebird, а
// программа P (процесс N)"; empty for nobody and the server.
std::string NotTheServerText(const std::string& port, const PortListener& listener);

} // namespace fbport
