#pragma once
// The user's words for a page the embedded browser could not load: what went
// wrong by the engine's network error code (Chromium's net::ERR_*, negative),
// with the page's server where it matters, in Russian. The engine's own
// English name of the code is for the log.
#include <string>

namespace help {

// netError: the engine's code of the failed load; url: the page it was loading.
std::string PageLoadErrorText(int netError, const std::string& url);

} // namespace help
