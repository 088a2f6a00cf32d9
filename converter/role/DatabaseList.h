#pragma once
// The product's database list ("tovan.xml" one folder above the program
// folder): which database of the product a run works on, and which others
// the machine's servers serve. Only read, never written.
#include <optional>
#include <string>
#include <vector>

struct TDatabaseChoice {
    bool taken = false;
    std::string host; // always a local address
    std::string port;
    std::string fbVer; // "firebird_ver" as written; may be empty
    std::string file;
    // What the list showed when nothing was taken: whether it was read, an
    // entry matched (its port may have ruled it out), and every alias in it.
    bool loaded = false;
    bool matched = false;
    std::vector<std::string> aliases;
};

// One database of the list, its server text split (the host as written).
struct TDatabaseEntry {
    std::string alias;
    std::string host;
    std::string port;
    std::string fbVer;
    std::string file;
};

class DatabaseList {
public:
    DatabaseList() = delete;

    // The list's file for a program folder (with trailing delimiter).
    static std::string FileFor(const std::string& programDir);

    // Walks the "Base" elements under the root in order. With an alias the
    // entry whose "AliasBase" equals it (letter case ignored, Cyrillic
    // included) is taken, the last such entry winning; without one the first
    // entry with "WasLast" = 1 is taken and fixes the alias for the rest.
    // alias is updated with the taken entry's own spelling. A file that cannot
    // be loaded is logged and leaves what was taken before.
    static TDatabaseChoice Read(const std::string& cfFile, std::string& alias);
    // Every "Base" element under the root, in order; an entry whose port is
    // no number 1-65535 is skipped (logged), as Read skips it. nullopt
    // (logged) when the file cannot be loaded.
    static std::optional<std::vector<TDatabaseEntry>> ReadAll(const std::string& cfFile);

    // "Server": a host, or a host, "/" and a port; port "3050" by default,
    // host "127.0.0.1" for an empty text.
    static void SplitServer(const std::string& cfServer, std::string& host, std::string& port);
    // A database that is not local is served through 127.0.0.1 (logged).
    static std::string LocalHost(const std::string& cfHost);
    // A port is a decimal number from 1 to 65535.
    static bool ValidPort(const std::string& cfPort);
};
