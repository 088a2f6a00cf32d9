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

// The server's process while its service runs; 0 when it does not.
int ServerPid(const TFirebirdItem* server) {
    if (server == nullptr || server->ServiceName.empty())
        return 0;
    std::error_code ec;
    const platform::ServiceStatus status = platform::QueryServiceStatus_sys(server->ServiceName, ec);
    return ec || status.state == platform::ServiceState::Stopped ? 0 : status.pid;
}

// The process or one of its parents is `root`.
bool Below(int pid, int root, const std::map<int, int>& parents) {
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
    if (listeners.empty())
        return found;
    std::map<int, int> parents;
    std::map<int, std::string> programs;
    try {
        for (const platform::ProcessEntry& p : platform::ListProcesses()) {
            parents[p.pid] = p.ppid;
            programs[p.pid] = p.exe;
        }
    } catch (const std::system_error& e) {
        found.kind = Kind::Unknown;
        found.error = e.what();
        return found;
    }
    const int serverPid = ServerPid(server);
    found.kind = Kind::Server;
    for (const platform::TcpListener& l : listeners) {
        if (l.pids.empty()) {
            found = {Kind::Other, 0, {}, {}};
            return found;
        }
        for (int pid : l.pids)
            if (serverPid == 0 || !Below(pid, serverPid, parents)) {
                found = {Kind::Other, pid, programs[pid], {}};
                return found;
            }
    }
    return found;
}

std::string NotTheServerText(const std::string& port, const PortListener& listener) {
    switch (listener.kind) {
    case Kind::Nobody:
    case Kind::Server:
        return {};
    case Kind::Unknown:
        return "Не удалось проверить, какая программа работает на порту " + port + ": " +
               text::EscapeControls(listener.error);
    case Kind::Other:
        break;
    }
    const std::string head = "На порту " + port + " работает не сервер Firebird, а ";
    if (listener.pid == 0)
        return head + "программа, которую не удалось определить";
    const std::string process = "процесс " + std::to_string(listener.pid);
    return head + (listener.exe.empty() ? process : "программа " + text::EscapeControls(listener.exe) + " (" + process + ")");
}

} // namespace fbport
