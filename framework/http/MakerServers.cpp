/*
 * Scheme and host come from the current settings; the path brings its own leading slash.
 */
#include "framework/http/MakerServers.h"

#include "framework/http/HttpSettings.h"

namespace maker {

std::string DownloadUrl(const std::string& path) {
    const THttpSettings settings = HttpSettings();
    return settings.DownloadScheme + "://" + settings.DownloadHost + path;
}

} // namespace maker
