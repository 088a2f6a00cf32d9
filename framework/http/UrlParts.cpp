/*
 * Splits a URL into scheme, user info, host, port and rest, and joins such parts back into a URL;
 * Build brackets any host that contains a colon, matching the brackets Parse strips. Missing
 * pieces stay empty strings. The free functions are small text tests kept beside it.
 */
#include "framework/http/UrlParts.h"

#include "framework/text/CaseFold.h"
#include "framework/text/TextUtils.h"

#include <arpa/inet.h>

TUrlParts TUrlParts::Parse(const std::string& url) {
    TUrlParts p;
    size_t pos = 0;
    const auto scheme = url.find("://");
    if (scheme != std::string::npos && url.find_first_of("/?#") > scheme) {
        p.Protocol = url.substr(0, scheme);
        pos = scheme + 3;
    }
    const auto authorityEnd = url.find_first_of("/?#", pos);
    std::string authority = url.substr(pos, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - pos);
    p.Rest = authorityEnd == std::string::npos ? std::string() : url.substr(authorityEnd);

    // The last '@' ends the user info, so an '@' inside a password stays in UserInfo.
    const auto at = authority.rfind('@');
    if (at != std::string::npos) {
        p.UserInfo = authority.substr(0, at);
        authority.erase(0, at + 1);
    }
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        p.Host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            p.Port = authority.substr(close + 2);
    } else {
        // Without brackets the last colon splits off the port; with no colon, substr(0, npos)
        // keeps the whole authority as the host.
        const auto colon = authority.rfind(':');
        p.Host = authority.substr(0, colon);
        if (colon != std::string::npos)
            p.Port = authority.substr(colon + 1);
    }
    return p;
}

std::string TUrlParts::Build() const {
    std::string url;
    if (!Protocol.empty())
        url = Protocol + "://";
    if (!UserInfo.empty())
        url += UserInfo + "@";
    url += Host.find(':') != std::string::npos ? "[" + Host + "]" : Host;
    if (!Port.empty())
        url += ":" + Port;
    return url + Rest;
}

bool TUrlParts::IsHttps() const { return text::SameTextAscii(Protocol, "https"); }

int TUrlParts::EffectivePort() const {
    if (!Port.empty()) {
        try {
            // stoi reads leading digits, so "80x" gives 80; a port with no leading number, or one
            // out of int range, gives 0.
            return std::stoi(Port);
        } catch (const std::exception&) {
            return 0;
        }
    }
    return IsHttps() ? 443 : 80;
}

bool IsIpAddress(const std::string& s) {
    unsigned char buf[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, s.c_str(), buf) == 1 || ::inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

bool Contains(const std::string& haystack, const std::string& needle) {
    return !needle.empty() && haystack.find(needle) != std::string::npos;
}

std::string RemoveAllNoCase(std::string s, const std::string& what) {
    // The position is treated as 1-based with 0 for absent, hence pos - 1; each search starts
    // again from the beginning.
    for (int pos = text::PosNoCase(what, s); pos > 0; pos = text::PosNoCase(what, s))
        s.erase(static_cast<size_t>(pos - 1), what.size());
    return s;
}
