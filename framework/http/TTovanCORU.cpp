/*
 * Replaces a URL's host with an address looked up over HTTP, first through the public resolver's
 * JSON answer, then through the maker's plain-text service. Addresses it finds are cached for the
 * process. The caller gets the rewritten URL and, in ReplaceHost, the original name to keep
 * sending; with quick set only the cache is asked. LookupCount counts full lookups, and ClearCache
 * resets the cache and the count together.
 */
#include "framework/http/TTovanCORU.h"

#include "framework/http/HttpSettings.h"
#include "framework/http/T_Http.h"
#include "framework/http/UrlParts.h"
#include "framework/log/FuncsLog.h"
#include "framework/text/CodePage.h"
#include "framework/text/TextUtils.h"
#include "framework/text/xyList.h"
#include "framework/text/Escape.h"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

constexpr int kResolverTimeoutMs = 1000;

struct HostCache {
    std::mutex mutex;
    TNamedVariantList entries; // host name -> address text; the first entry of a name wins
    std::atomic<int> lookups{0};
};

HostCache& Cache() {
    static HostCache cache;
    return cache;
}

bool CachedAddress(const std::string& host, std::string& address) {
    auto& c = Cache();
    std::lock_guard lock(c.mutex);
    int index = -1;
    if (!c.entries.SearchItem(host, index))
        return false;
    address = c.entries.GetValue(index).toString();
    return true;
}

void Remember(const std::string& host, const std::string& address) {
    auto& c = Cache();
    std::lock_guard lock(c.mutex);
    c.entries.Add(host, address);
}

// The first A or AAAA record of a resolver's JSON answer that holds an
// address. Returns false without a word for a body that is no JSON or has no
// answers; throws for answers of which none is usable.
bool PublicAnswer(const std::string& body, std::string& address) {
    // Parsing without exceptions: text that is no JSON comes back discarded.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return false;
    const auto answer = json.find("Answer");
    if (answer == json.end() || !answer->is_array() || answer->empty())
        return false;
    for (const auto& record : *answer) {
        if (!record.is_object())
            continue;
        const auto type = record.find("type");
        const auto data = record.find("data");
        if (type == record.end() || !type->is_number_integer() || data == record.end() || !data->is_string())
            continue;
        const int t = type->get<int>();
        // Types 1 and 28 are the DNS A and AAAA records; a CNAME record (type 5) ahead of them is
        // skipped.
        if ((t == 1 || t == 28) && IsIpAddress(data->get<std::string>())) {
            address = data->get<std::string>();
            return true;
        }
    }
    // Throwing rather than returning false makes the caller log the body before it asks the second
    // resolver.
    throw std::runtime_error("no address record");
}

std::string HostOf(const std::string& baseUrl) { return TUrlParts::Parse(baseUrl).Host; }

} // namespace

std::string TTovanCORU::GetIPFromDNSName(const std::string& uURL, std::string& ReplaceHost, bool quick) {
    std::string result = uURL;
    ReplaceHost.clear();
    const THttpSettings settings = HttpSettings();
    // The resolvers' own requests come through the engine, which asks here again.
    const std::string publicHost = HostOf(settings.PublicResolverUrl);
    const std::string makerHost = HostOf(settings.MakerResolverUrl);
    // Returning these URLs unchanged keeps a resolver's request from starting yet another lookup.
    if ((!publicHost.empty() && Contains(uURL, "//" + publicHost)) ||
        (!makerHost.empty() && Contains(uURL, "//" + makerHost)))
        return result;

    TUrlParts uri = TUrlParts::Parse(uURL);
    const std::string host = uri.Host;
    if (host.empty())
        return result;
    std::string address;
    // A cached address is applied first, so a quick call, or a full one whose resolvers both fail,
    // still gets it.
    if (CachedAddress(host, address)) {
        ReplaceHost = host;
        uri.Host = address;
        result = uri.Build();
    }
    if (quick)
        return result;

    // Only full lookups count; a quick call has returned before this.
    const int count = ++Cache().lookups;
    WriteLog("GetIPFromDNSName URL=" + uURL + ", IPCnt=" + std::to_string(count));
    // The name itself is looked up, also when an address is cached for it.
    const std::string name = text::URLEncode(text::Encode(host, text::CodePage::Cp1251), false);
    const auto useAddress = [&](const std::string& found) {
        ReplaceHost = host;
        Remember(host, found);
        uri.Host = found;
        return uri.Build();
    };

    std::string body;
    try {
        body = T_Http::ReadResponse(settings.PublicResolverUrl + "/resolve?name=" + name, kResolverTimeoutMs, {},
                                    swWriteLog, htSBB, 1)
                   ->ContentAsString();
        // False here (no JSON, no answers) falls through to the second resolver without a log
        // line; a throw lands in the catch below.
        if (PublicAnswer(body, address))
            return useAddress(address);
    } catch (const std::exception&) {
        WriteLog("Bad parse (GetIPFromDNSName) of json: " + text::EscapeControls(body));
    }
    try {
        // The second service answers with the bare address; anything that is no IP address after
        // trimming is ignored.
        address = text::Trim(T_Http::ReadResponse(settings.MakerResolverUrl + "/arm/vok_services_dns.php?domain=" + name,
                                                  kResolverTimeoutMs, {}, swWriteLog, htSBB, 1)
                                 ->ContentAsString());
        if (IsIpAddress(address))
            return useAddress(address);
    } catch (const std::exception&) {
        WriteLog("GetIPFromDNSName :" + uURL);
    }
    // Both resolvers failed: this is the URL with the cached address, or the caller's URL
    // unchanged.
    return result;
}

int TTovanCORU::LookupCount() { return Cache().lookups.load(); }

void TTovanCORU::ClearCache() {
    auto& c = Cache();
    std::lock_guard lock(c.mutex);
    c.entries.Clear();
    // The count and the entries are reset under the same lock.
    c.lookups = 0;
}
