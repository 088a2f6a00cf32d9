#pragma once
// The maker's documentation pages that the windows' help buttons open. The
// site belongs to the deployment: TOVAN_HELP_SITE names it (an http or https
// address), else the maker's own. The page names are the windows' own.
#include <string>

namespace help {

// The documentation site with a trailing "/".
std::string Site();
// The site followed by the page ("dba_TFormFirebird").
std::string PageUrl(const std::string& page);

} // namespace help
