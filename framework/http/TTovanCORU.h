#pragma once
// Host address lookup: a request may go to an address remembered for its host
// name, or looked up afresh at a DNS-over-HTTPS resolver and then at the
// maker's resolver service. The host-to-address cache lives for the run.
#include <string>

class TTovanCORU {
public:
    TTovanCORU() = delete;

    // The URL to use: uURL, or uURL with an address in place of its host.
    // ReplaceHost is cleared first and names the host whenever it was replaced.
    // quick: the cache only; otherwise also both resolvers, in turn. Never throws.
    static std::string GetIPFromDNSName(const std::string& uURL, std::string& ReplaceHost, bool quick);

    // Full lookups made so far in this run.
    static int LookupCount();
    // Forgets every remembered address (a new run).
    static void ClearCache();
};
