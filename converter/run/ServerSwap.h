#pragma once
// The servers' side of a conversion: the new server takes the old server's
// port, and the moves back when a conversion fails. Shared by the run's
// final step and the start that completes an interrupted run, so both move
// servers alike. Each action is skipped for a server that is not known.
#include <string>

class TFirebirdItem;

namespace serverswap {

// Both servers stopped, the new server on the old port and started, the old
// one on the new port and disabled. Nothing is done twice, so an
// interrupted swap may be run again: a new server that serves the old port
// already keeps running, and the old one only leaves the port.
void MoveServers(TFirebirdItem* oldServer, TFirebirdItem* newServer, const std::string& portOld,
                 const std::string& portNew);
// The new server of a failed conversion: stopped and disabled, marked as
// disabled by a failed run.
void DisableServer(TFirebirdItem* server);
// A newer server that was there before a failed conversion: back on its
// port (empty: 3050), and running or stopped as it was, or disabled again
// with its mark when the run had enabled it.
void PutServerBack(TFirebirdItem* server, const std::string& port, bool running, bool disabled);

} // namespace serverswap
