/*
 * Finds out what listens on the TCP port a Firebird tool would connect to, so a caller can tell
 * nobody, the intended server, another program or an unknown. ToolPort reads that port from the
 * kit's firebird.conf. WhoListens checks the port text, asks the platform for the local listeners
 * and the process list, and hands them, with the server's service process from ServerOf, to
 * JudgeListeners, which judges by the first listener that is not the server's own.
 * NotTheServerText turns the verdict into the user's Russian message, empty for nobody and for the
 * server. A failure to look at the port or the processes gives Kind::Unknown with its reason.
 */
#include "converter/servers/FirebirdPortListener.h"

#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/platform/Processes.h"
#include "framework/platform/ServiceManager.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/TcpListen.h"
#include "framework/platform/UniqueFd.h"
#include "framework/text/Escape.h"

#include <map>
#include <system_error>

namespace fbport {

namespace {

using Kind = PortListener::Kind;

// The server's process while its service runs (pid 0 when it does not).
ServerProcess ServerOf(const TFirebirdItem* server) {
    // The defaults (pid 0, visible) stand for "no server process": JudgeListeners then has nothing
    // to exclude.
    ServerProcess found;
    if (server == nullptr || server->ServiceName.empty())
        return found;
    found.service = server->ServiceName;
    std::error_code ec;
    const platform::ServiceStatus status = platform::QueryServiceStatus_sys(server->ServiceName, ec);
    // A status that cannot be read counts as a stopped service, so pid stays 0.
    if (ec || status.state == platform::ServiceState::Stopped)
        return found;
    found.pid = status.pid;
    // Used only when a listener hides its holder, to say that the server's own process is hidden
    // too.
    found.visible = platform::CanSeeOpenFiles_sys(found.pid);
    return found;
}

// The program of a Firebird server of any kit: "firebird" from 3 on,
// "fbserver" (SuperServer) of 2.5.
bool FirebirdServerProgram(const std::string& exe) {
    // An empty name, a program that cannot be told, is never a server's, so JudgeListeners reports
    // it as Other.
    return !exe.empty() && (platform::SameExeName(exe, "firebird") || platform::SameExeName(exe, "fbserver"));
}

// The process or one of its parents is `root`.
bool Below(int pid, int root, const std::map<int, int>& parents) {
    // Walks up the parent chain. It gives false at pid 1 or below, or at a pid missing from the
    // map, and the hop limit ends the walk even if the map loops. Example: pid 900 with parent
    // 850, whose parent is root 800, gives true on the third hop.
    for (int hops = 0; pid > 1 && hops < 4096; ++hops) {
        if (pid == root)
            return true;
        const auto it = parents.find(pid);
        if (it == parents.end())
            return false;
        pid = it->second;
    }
    return false;
}

} // namespace

// With no conf file, or one that cannot be read, the default port is used; PortOrDefault covers a
// conf that names no port.
std::string ToolPort(const std::string& programDir) {
    const std::string conf = fbkit::KitConfFile(programDir);
    std::string bytes;
    std::error_code ec;
    if (conf.empty() || !platform::ReadFileBytes(conf, bytes, ec))
        return fbconf::kDefaultPort;
    return fbconf::PortOrDefault(fbconf::ReadPort(bytes));
}

PortListener WhoListens(const std::string& port, const TFirebirdItem* server) {
    PortListener found;
    std::string number;
    // NormalPort puts the digits into number, so stoi only ever sees that checked form.
    if (!fbconf::NormalPort(port, number)) {
        found.kind = Kind::Unknown;
        found.error = "некорректный номер порта \"" + port + "\"";
        return found;
    }
    std::error_code ec;
    const std::vector<platform::TcpListener> listeners = platform::LocalTcpListeners_sys(std::stoi(number), ec);
    if (ec) {
        found.kind = Kind::Unknown;
        found.error = platform::SystemErrorText(ec);
        return found;
    }
    // No listener: the default kind Nobody is returned, and the process list is never read.
    if (listeners.empty())
        return found;
    std::vector<platform::ProcessEntry> processes;
    try {
        // ListProcesses reports failure by throwing; it becomes Unknown, so the caller gets a
        // verdict and not an exception.
        processes = platform::ListProcesses();
    } catch (const std::system_error& e) {
        found.kind = Kind::Unknown;
        found.error = e.what();
        return found;
    }
    return JudgeListeners(listeners, processes, ServerOf(server));
}

PortListener JudgeListeners(const std::vector<platform::TcpListener>& listeners,
                            const std::vector<platform::ProcessEntry>& processes, const ServerProcess& server) {
    // Lookups from pid to parent and to program, built once; when a pid repeats, its last entry
    // wins.
    std::map<int, int> parents;
    std::map<int, std::string> programs;
    for (const platform::ProcessEntry& p : processes) {
        parents[p.pid] = p.ppid;
        programs[p.pid] = p.exe;
    }
    PortListener found;
    if (listeners.empty())
        return found;
    // Starts as Server: when every pid of every listener is the server's process or lies below it,
    // the loop decides nothing and Server stands.
    found.kind = Kind::Server;
    for (const platform::TcpListener& l : listeners) {
        // Its holder may be the server itself run by another user: which
        // program it is cannot be told, so it is not taken for the server.
        if (l.pids.empty()) {
            // A listener with no pids decides at once as Hidden, whatever the other listeners are.
            // The fields follow the struct's order: kind, pid, exe, error, hiddenServerPid,
            // service.
            found = {Kind::Hidden, 0, {}, {}, 0, {}};
            if (server.pid != 0 && !server.visible) {
                found.hiddenServerPid = server.pid;
                found.service = server.service;
            }
            return found;
        }
        // With no server process, the first pid of the first listener decides; otherwise the first
        // pid outside the server's tree does. Example: server 800, listener pids {810 (child of
        // 800), 1200}: 810 is skipped, and 1200 decides.
        for (int pid : l.pids)
            if (server.pid == 0 || !Below(pid, server.pid, parents)) {
                // operator[] gives an empty name for a pid absent from the process list, and that
                // empty name leads to Other.
                const std::string& exe = programs[pid];
                found = {FirebirdServerProgram(exe) ? Kind::OtherServer : Kind::Other, pid, exe, {}, 0, {}};
                return found;
            }
    }
    return found;
}

std::string NotTheServerText(const std::string& port, const PortListener& listener) {
    const std::string unchecked = "Не удалось проверить, какая программа работает на порту " + port + ": ";
    const std::string process = "процесс " + std::to_string(listener.pid);
    switch (listener.kind) {
    case Kind::Nobody:
    case Kind::Server:
        return {};
    case Kind::Unknown:
        return unchecked + text::EscapeControls(listener.error);
    case Kind::Hidden:
        // hiddenServerPid 0: the server's process was visible or not running, so only the listener
        // could not be looked at.
        if (listener.hiddenServerPid == 0)
            return unchecked + "процесс, который слушает порт, недоступен для просмотра (например, это процесс другого "
                               "пользователя)";
        return unchecked + "процесс, который слушает порт, недоступен для просмотра, как и процесс " +
               std::to_string(listener.hiddenServerPid) + " службы " + text::EscapeControls(listener.service) +
               " (например, служба работает от имени другого пользователя): убедиться, что порт слушает ее сервер "
               "Firebird, нельзя";
    case Kind::OtherServer:
        return "На порту " + port + " работает другой сервер Firebird: " + text::EscapeControls(listener.exe) + " (" +
               process + ")";
    case Kind::Other:
        break;
    }
    // Kind::Other ends here; without a known program the message names the process number alone.
    const std::string head = "На порту " + port + " работает не сервер Firebird, а ";
    return head + (listener.exe.empty() ? process : "программа " + text::EscapeControls(listener.exe) + " (" + process + ")");
}

} // namespace fbport
