/*
 * Maps paths onto a machine root taken from TOVAN_MACHINE_ROOT, or "/" when that is unset or
 * empty, always ending in '/'.
 */
#include "framework/platform/MachineRoot.h"

#include <cstdlib>

namespace platform {

std::string MachineRoot() {
    const char* env = std::getenv("TOVAN_MACHINE_ROOT");
    std::string root = env != nullptr && *env != '\0' ? env : "/";
    if (root.back() != '/')
        root += '/';
    return root;
}

std::string OnMachineDrive(const std::string& rootedName) {
    std::string rel = rootedName;
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    // With root "/m/", "\Windows\x" becomes "/m/Windows/x" rather than "/m//Windows/x".
    while (!rel.empty() && rel.front() == '/')
        rel.erase(0, 1);
    return MachineRoot() + rel;
}

} // namespace platform
