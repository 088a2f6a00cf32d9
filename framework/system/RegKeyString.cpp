#include "framework/system/RegKeyString.h"

#include "framework/text/CaseFold.h"
#include "framework/text/TextUtils.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<const char*, platform::RegRoot>, 7> kRootNames{{
    {"HKEY_CLASSES_ROOT", platform::RegRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", platform::RegRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", platform::RegRoot::LocalMachine},
    {"HKEY_USERS", platform::RegRoot::Users},
    {"HKEY_PERFORMANCE_DATA", platform::RegRoot::PerformanceData},
    {"HKEY_CURRENT_CONFIG", platform::RegRoot::CurrentConfig},
    {"HKEY_DYN_DATA", platform::RegRoot::DynData},
}};

} // namespace

RegKeyString RegKeyString::Parse(const std::string& cfKey) {
    RegKeyString k;
    const auto lastDelimiter = cfKey.find_last_of("\\:");
    k.valueName = lastDelimiter == std::string::npos ? cfKey : cfKey.substr(lastDelimiter + 1);
    k.namesKey = !cfKey.empty() && cfKey.back() == '\\';

    const std::string trimmed = text::Trim(cfKey);
    const auto firstSlash = trimmed.find('\\');
    if (firstSlash == std::string::npos)
        return k;
    const std::string rootText = text::UpperAscii(trimmed.substr(0, firstSlash));
    for (const auto& [name, root] : kRootNames)
        if (rootText == name) {
            k.hasRoot = true;
            k.root = root;
        }
    const std::string rest = trimmed.substr(firstSlash + 1);
    const auto cut = rest.find_last_of("\\:");
    std::string path = cut == std::string::npos ? std::string() : rest.substr(0, cut + 1);
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    while (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    k.keyPath = path;
    k.depth = static_cast<int>(platform::SplitRegKeyPath(path).size());
    return k;
}
