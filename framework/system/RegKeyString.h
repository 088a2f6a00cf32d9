#pragma once
// The one string that names a registry value: root, backslash, key path,
// backslash, value name ("HKEY_LOCAL_MACHINE\SOFTWARE\...\CurrentVersion\SystemRoot").
// A string that ends with a backslash names the key itself.
#include "framework/platform/Registry.h"

#include <string>

struct RegKeyString {
    bool hasRoot = false; // false: no key can be opened
    platform::RegRoot root = platform::RegRoot::LocalMachine;
    std::string keyPath;   // "SOFTWARE\Microsoft", no delimiter at either end
    std::string valueName; // empty for the key's default value
    bool namesKey = false; // the string ends with a backslash
    int depth = 0;         // parts of keyPath: 0 is the root itself

    // Root: the trimmed string up to its first backslash, one of the seven
    // full root names in any case of Latin letters (abbreviations such as
    // HKLM select nothing). Key path: the rest, up to its last backslash or
    // colon. Value name: of the string as passed, after its last backslash or colon.
    static RegKeyString Parse(const std::string& cfKey);
};
