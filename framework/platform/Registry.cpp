/*
 * Gives a predefined root key its Windows name, and splits a backslash-separated key path into its
 * non-empty parts.
 */
#include "framework/platform/Registry.h"

#include <array>

namespace platform {

const char* RegRootName(RegRoot root) {
    static constexpr std::array<const char*, kRegRootCount> names{
        "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
    };
    // at() throws std::out_of_range for a RegRoot value outside the seven names.
    return names.at(static_cast<size_t>(root));
}

std::vector<std::string> SplitRegKeyPath(const std::string& keyPath) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < keyPath.size()) {
        size_t end = keyPath.find('\\', start);
        if (end == std::string::npos)
            end = keyPath.size();
        if (end > start)
            parts.push_back(keyPath.substr(start, end - start));
        // After the last part end equals the size, so start passes it and the loop stops: "\A\\B\"
        // gives {"A", "B"}.
        start = end + 1;
    }
    return parts;
}

} // namespace platform
