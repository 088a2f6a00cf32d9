#pragma once
// A URL split into the parts the host lookup and the engines change: the host
// can be swapped for an address and the URL put back together unchanged
// otherwise. IPv6 hosts are held without their brackets.
#include <string>

struct TUrlParts {
    std::string Protocol; // as written, without "://"; empty when the URL has none
    std::string UserInfo; // without "@"
    std::string Host;
    std::string Port;     // empty when the URL names none
    std::string Rest;     // path, query and fragment as written ("/a?b#c")

    static TUrlParts Parse(const std::string& url);
    std::string Build() const;
    // The port the connection goes to: the named one, else 443 for https, else 80.
    int EffectivePort() const;
    bool IsHttps() const;
};

// The text parses as an IPv4 or IPv6 address.
bool IsIpAddress(const std::string& s);

// needle occurs in haystack; an empty needle never does.
bool Contains(const std::string& haystack, const std::string& needle);

// s with every occurrence of what removed, ignoring letter case.
std::string RemoveAllNoCase(std::string s, const std::string& what);
