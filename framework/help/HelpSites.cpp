#include "framework/help/HelpSites.h"

#include "framework/log/FuncsLog.h"

#include <cstdlib>

namespace help {

namespace {

constexpr const char* kDefaultSite = "https://help.tovan.ru/";
constexpr const char* kDefaultWebSite = "https://www.tovan.ru/";

// The site the variable names, else the default. A page address may reach
// the desktop's browser: only a web address is taken.
std::string SiteFrom(const char* variable, const char* fallback) {
    const char* env = std::getenv(variable);
    std::string site = env != nullptr ? env : "";
    if (site.empty())
        return fallback;
    if (!site.starts_with("https://") && !site.starts_with("http://")) {
        WriteLog(std::string("Warning: help.Site: ") + variable + " не является адресом http(s): " + site);
        return fallback;
    }
    if (site.back() != '/')
        site += '/';
    return site;
}

} // namespace

std::string Site() { return SiteFrom("TOVAN_HELP_SITE", kDefaultSite); }

std::string PageUrl(const std::string& page) { return Site() + page; }

std::string WebSite() { return SiteFrom("TOVAN_WEB_SITE", kDefaultWebSite); }

} // namespace help
