#pragma once
// Who answers on a port where a Firebird tool connects. Given a database
// file's path, a tool (gbak) first tries the port that its kit's
// firebird.conf names on the local host, and opens the file with its own
// engine only when nobody listens there. A server there does the work itself; another program that takes the
// connection and never answers keeps the tool waiting for good. So before a
// tool runs, what listens on its port must be nobody or the server meant.
#include "framework/platform/Processes.h"
#include "framework/platform/TcpListen.h"

#include <string>
#include <vector>

class TFirebirdItem;

namespace fbport {

struct PortListener {
    enum class Kind {
        Nobody,      // the tool works with its own engine
        Server,      // the server's own process (its service's process or one below it)
        Other,       // another program
        OtherServer, // another Firebird server (its program is a server's of some kit)
        Hidden,      // a process this program may not look into (another user's): which one cannot be checked
        Unknown,     // the port could not be looked at
    };
    Kind kind = Kind::Nobody;
    int pid = 0;       // Other, OtherServer: the program's process
    std::string exe;   // Other, OtherServer: its program, when known
    std::string error; // Unknown: why
    // Hidden: the server's own process, when its service runs and that
    // process may not be looked into either (0 otherwise), and its service.
    int hiddenServerPid = 0;
    std::string service;
};

// The server whose process may listen on the port: its service's process
// (0 when the service does not run or cannot be asked) and whether this
// program may look into that process's open files.
struct ServerProcess {
    std::string service;
    int pid = 0;
    bool visible = true;
};

// The port the programs in the folder try first: the one their kit's
// firebird.conf names, 3050 when it names none (or there is none).
std::string ToolPort(const std::string& programDir);

// What listens on the port at an address a connection to the local host
// reaches. server (may be null) is the server whose process may be there.
PortListener WhoListens(const std::string& port, const TFirebirdItem* server);

// WhoListens' judgement of what it found: the port's listeners, the
// machine's processes and the server's process. The first listener that is
// not the server's own decides.
PortListener JudgeListeners(const std::vector<platform::TcpListener>& listeners,
                            const std::vector<platform::ProcessEntry>& processes, const ServerProcess& server);

// Why no tool may connect to the port, for a listener that is not the
// server or could not be looked at: "На порту N работает не сервер
// Firebird, а программа P (процесс N)", "На порту N работает другой сервер
// Firebird: P (процесс N)", "Не удалось проверить, какая программа работает
// на порту N: …"; empty for nobody and the server.
std::string NotTheServerText(const std::string& port, const PortListener& listener);

} // namespace fbport
