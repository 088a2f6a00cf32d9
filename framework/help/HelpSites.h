#pragma once
// The maker's sites the help pages live on. They belong to the deployment:
// TOVAN_HELP_SITE names the documentation site and TOVAN_WEB_SITE the web
// site (each an http or https address), else the maker's own are used.
#include <string>

namespace help {

// The documentation site with a trailing "/".
std::string Site();
// The site followed by the page ("dba_TFormFirebird").
std::string PageUrl(const std::string& page);
// The maker's web site with a trailing "/".
std::string WebSite();

} // namespace help
