#pragma once
// Firebird kits built from Debian's Firebird 3 by tools/fbkit/make-fbkit at
// build time (build/fbkits): Firebird_3_x64, relabelled Firebird_4_x64,
// Firebird_2_x64 (programs in bin/), Firebird_2_x64_Embedded, and the client
// packages firebird_N_client, each also as zip with its "_crc" companion.
#include <string>

namespace testsupport {

// The folder holding the built kits and their zips.
std::string FbKitsDir();

// The SYSDBA password of the kits' security databases.
std::string FbPassword();

// Copies a built kit or client folder (e.g. "Firebird_3_x64") into parentDir
// and returns the copy's path (without trailing slash).
std::string CopyKit(const std::string& kitName, const std::string& parentDir);

// Replaces the kit's port line (the default commented line included) by "RemoteServicePort = <port>".
void SetKitPort(const std::string& kitDir, int port);

// A TCP port on 127.0.0.1 that nothing listens on right now (never 3050).
int FreeTcpPort();

// True when something accepts TCP connections on 127.0.0.1:port.
bool PortListening(int port);

// "127.0.0.1/<port>:<file>", the connection string of a database of the server on port.
std::string ServerAddress(int port, const std::string& databaseFile);

} // namespace testsupport
