#include "converter/ui/HelpLink.h"

#include "framework/log/FuncsLog.h"

#include <cstdlib>

namespace help {

namespace {
constexpr const char* kDefaultSite = "https://help.tovan.ru/";
} // namespace

std::string Site() {
    const char* env = std::getenv("TOVAN_HELP_SITE");
    std::string site = env != nullptr ? env : "";
    if (site.empty())
        return kDefaultSite;
    // The address goes to the desktop's opener: only a web address is taken.
    if (!site.starts_with("https://") && !site.starts_with("http://")) {
        WriteLog("Warning: help.Site: TOVAN_HELP_SITE не является адресом http(s): " + site);
        return kDefaultSite;
    }
    if (site.back() != '/')
        site += '/';
    return site;
}

std::string PageUrl(const std::string& page) { return Site() + page; }

} // namespace help
