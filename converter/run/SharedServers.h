#pragma once
// The machine holds more than the database a conversion works on: the
// product's list may name other databases served by the same Firebird
// servers. A conversion stops and disables the source's server at its end
// and gives that server's port to the new server, which opens no database of
// the older version; in its first step it moves a new server that is already
// installed off its own port. Every other database of the list served
// through either port would be left without a server that opens it, so such
// a conversion is refused before anything is touched. An optimisation keeps
// its server and its port and is not concerned.
//
// Every entry of the list counts as a database of this machine, whatever
// host it names, as the source's entry does.
#include "converter/role/DatabaseList.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/system/T_FileName.h"

#include <string>
#include <vector>

// A server whose port a conversion takes away, and the other databases of
// the list served through that port.
struct TSharedServer {
    // The source's server; else the server of the target version as it is
    // before the run.
    bool source = true;
    // The name the user knows the service by; empty when none is known.
    std::string name;
    std::string port;
    std::vector<TDatabaseEntry> databases;
};

namespace sharedservers {

// Both names name one database file: the same file when both exist, else the
// same name once "." and ".." and doubled delimiters are resolved (letter
// case aside only in the Windows style).
bool SameFile(const std::string& a, const std::string& b, T_FileName::Style style = T_FileName::kNative);

// The entries of the list served through the port (empty: 3050), the
// source's own file left out.
std::vector<TDatabaseEntry> OnPort(const std::vector<TDatabaseEntry>& list, const std::string& source,
                                   const std::string& port, T_FileName::Style style = T_FileName::kNative);

// The servers a conversion of the source (on sourcePort) takes a port from
// while other databases of the list are served through it: the source's
// server (sourceServer, the service on that port; may be null), and the
// installed server of the target version (newServer; null when none is).
std::vector<TSharedServer> Find(const std::vector<TDatabaseEntry>& list, const std::string& source,
                                const std::string& sourcePort, const TFirebirdItem* sourceServer,
                                const TFirebirdItem* newServer, T_FileName::Style style = T_FileName::kNative);

// The reason against a conversion to the major version fbNumNew: for each
// server, its port, its other databases (alias and file), what the
// conversion would do to them and what the administrator can do.
std::string Reason(const std::vector<TSharedServer>& servers, int fbNumNew);

} // namespace sharedservers
