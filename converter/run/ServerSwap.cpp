#include "converter/run/ServerSwap.h"

#include "converter/servers/FirebirdConf.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/system/T_Service.h"

namespace serverswap {

namespace {

bool On(const TFirebirdItem& server, const std::string& port) {
    return fbconf::PortOrDefault(server.FirebirdPort) == port;
}

} // namespace

void MoveServers(TFirebirdItem* oldServer, TFirebirdItem* newServer, const std::string& portOld,
                 const std::string& portNew) {
    // The service manager's word, not a snapshot taken before the run.
    for (TFirebirdItem* server : {oldServer, newServer})
        if (server != nullptr)
            server->ServiceState = T_Service::ServiceByName(server->ServiceName).State;
    const std::string port = fbconf::PortOrDefault(portOld);
    if (newServer != nullptr && newServer->ServiceState == TJclServiceState::ssRunning && On(*newServer, port)) {
        // The new server serves the port already: it keeps running, and the
        // old one only has to leave the port.
        if (oldServer != nullptr) {
            oldServer->ServiceStop();
            if (On(*oldServer, port))
                oldServer->SetPort(portNew);
        }
    } else {
        // Both are stopped first, so that moving the ports restarts neither.
        for (TFirebirdItem* server : {oldServer, newServer})
            if (server != nullptr)
                server->ServiceStop();
        if (oldServer != nullptr && !On(*oldServer, fbconf::PortOrDefault(portNew)))
            oldServer->SetPort(portNew);
        if (newServer != nullptr) {
            if (!On(*newServer, port))
                newServer->SetPort(portOld);
            newServer->ServiceStart();
        }
    }
    if (oldServer != nullptr && !oldServer->DisabledNow())
        oldServer->ServiceStartTypeSet(TJclServiceStartType::sstDisabled);
}

void DisableServer(TFirebirdItem* server) {
    if (server == nullptr)
        return;
    server->ServiceStop();
    // Marked as disabled by a failed run: the next conversion enables it again.
    server->DisableAfterFailure();
}

void PutServerBack(TFirebirdItem* server, const std::string& port, bool running, bool disabled) {
    if (server == nullptr)
        return;
    // An empty port and 3050 are one port: the server is not restarted for it.
    if (fbconf::PortOrDefault(server->FirebirdPort) != fbconf::PortOrDefault(port))
        server->SetPort(port);
    if (disabled)
        DisableServer(server);
    else if (running)
        server->ServiceStart();
    else
        server->ServiceStop();
}

} // namespace serverswap
