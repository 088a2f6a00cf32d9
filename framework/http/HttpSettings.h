#pragma once
// Where the HTTP functions reach the maker's servers, and the knobs that tests
// turn: the trust store, a hosts table of our own, the pause between attempts
// and the transfer time-outs. One process-wide copy; readers get a snapshot.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct THttpSettings {
    // The maker's download server as "host" or "host:port" (an IPv6 address in
    // brackets); a URL that contains it is judged by its checksum, never
    // refused as an existing file.
    std::string DownloadHost = "download.tovan.ru";
    // "https" or "http": how the program's own downloads reach that server.
    std::string DownloadScheme = "https";
    // Base URLs (scheme and host) of the two resolvers of the host lookup.
    std::string PublicResolverUrl = "https://dns.google";
    std::string MakerResolverUrl = "https://services.tovan.ru";
    // Base URL (https, host, optional port) of the maker's internal portal.
    // A deployment names its own in the environment: TOVAN_PORTAL_URL.
    std::string PortalUrl = "https://portal.tovan.ru";

    // Lower-case fragments of the maker's own host and product names that a
    // certificate's subject may carry besides the product word "tovan".
    std::vector<std::string> SubjectLabels = {"vok", "dbconvertor", "syncrecv", "syncsend", "tovankeeper"};

    // PEM file of the trusted roots; empty means the system's store.
    std::string CaFile;
    // "host:port:address" entries that stand before the system's resolver, as a
    // hosts file of these functions would (tests map their names to loopback).
    std::vector<std::string> HostsOverride;

    // Proxy: off unless switched on or a host is named.
    bool UseProxy = false;
    std::string ProxyHost;
    std::string ProxyPort;
    std::string ProxyUser;
    std::string ProxyPassword;

    // Socket time-out of the download's transfers and of its checksum request.
    int DownloadTimeoutMs = 5000;
    // Redirects that a download and the plain GET engine follow before they give up.
    int MaxRedirects = 10;
    // The most bytes of one answer kept in memory, before and after decoding.
    size_t MaxAnswerBytes = size_t{32} << 20;
    // The waits of the self-update's restart command, in ms: the replaced
    // program's end (the command that swaps files after it ended, when the
    // program file could not be moved aside).
    int UpdateRestartWaitMs = 2500;
    int UpdateCopyWaitMs = 25000;
    // How long a self-update waits for another one of the same program file
    // (its lock) before it skips: longer than a whole update with its copy.
    int UpdateLockWaitMs = 60000;
    // The pause between attempts; empty means a plain sleep of the calling thread.
    std::function<void(int ms)> Pause;
};

// A HostsOverride entry: "host:port:address" with an IPv6 address in brackets.
std::string ResolveEntry(const std::string& host, int port, const std::string& address);

THttpSettings HttpSettings();
void SetHttpSettings(const THttpSettings& settings);

// Sleeps ms through the settings' pause.
void HttpPause(int ms);
