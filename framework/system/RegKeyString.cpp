/*
 * Splits a registry string into root, key path and value name. The value name and namesKey come
 * from the string as passed, and the rest comes from its trimmed form, cut at its first backslash.
 */
#include "framework/system/RegKeyString.h"

#include "framework/text/CaseFold.h"
#include "framework/text/TextUtils.h"

RegKeyString RegKeyString::Parse(const std::string& cfKey) {
    RegKeyString k;
    const auto lastDelimiter = cfKey.find_last_of("\\:");
    k.valueName = lastDelimiter == std::string::npos ? cfKey : cfKey.substr(lastDelimiter + 1);
    k.namesKey = !cfKey.empty() && cfKey.back() == '\\';

    const std::string trimmed = text::Trim(cfKey);
    const auto firstSlash = trimmed.find('\\');
    // With no backslash only valueName and namesKey are set, and hasRoot stays false.
    if (firstSlash == std::string::npos)
        return k;
    const std::string rootText = text::UpperAscii(trimmed.substr(0, firstSlash));
    // An unknown root leaves hasRoot false, yet keyPath and depth are still filled below.
    for (int i = 0; i < platform::kRegRootCount; ++i)
        if (rootText == platform::RegRootName(static_cast<platform::RegRoot>(i))) {
            k.hasRoot = true;
            k.root = static_cast<platform::RegRoot>(i);
        }
    const std::string rest = trimmed.substr(firstSlash + 1);
    const auto cut = rest.find_last_of("\\:");
    // For "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Path" rest is "SOFTWARE\Microsoft\Path", the cut
    // keeps "SOFTWARE\Microsoft\" and the loops below strip it to "SOFTWARE\Microsoft".
    std::string path = cut == std::string::npos ? std::string() : rest.substr(0, cut + 1);
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    while (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    k.keyPath = path;
    k.depth = static_cast<int>(platform::SplitRegKeyPath(path).size());
    return k;
}
