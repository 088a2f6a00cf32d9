/*
 * Table tests of RegKeyString::Parse, which splits a registry string into an optional root, a key
 * path, a value name, whether the string names a key, and the path's depth. Each row runs as its
 * own test and is printed through PrintTo.
 */
#include "framework/system/RegKeyString.h"

#include <gtest/gtest.h>

using platform::RegRoot;

struct KeyCase {
    const char* in;
    bool hasRoot;
    RegRoot root;
    const char* keyPath;
    const char* valueName;
    // True where the string ends in a backslash and so has no value name.
    bool namesKey;
    // Counts the key path's parts: "SOFTWARE\\X" gives 2 and an empty path gives 0.
    int depth;
};

// Test names must not end with a backslash or hold control characters.
void PrintTo(const KeyCase& c, std::ostream* os) {
    // A backslash prints as '/' and each control character as '_'; other characters are kept.
    for (const char* p = c.in; *p != '\0'; ++p)
        *os << (*p == '\\' ? '/' : static_cast<unsigned char>(*p) < ' ' ? '_' : *p);
}

class KeyStringParse : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyStringParse, SplitsRootPathAndValue) {
    const KeyCase& c = GetParam();
    const RegKeyString k = RegKeyString::Parse(c.in);
    EXPECT_EQ(k.hasRoot, c.hasRoot);
    // Rows without a root are not checked on it.
    if (c.hasRoot) {
        EXPECT_EQ(k.root, c.root);
    }
    EXPECT_EQ(k.keyPath, c.keyPath);
    EXPECT_EQ(k.valueName, c.valueName);
    EXPECT_EQ(k.namesKey, c.namesKey);
    EXPECT_EQ(k.depth, c.depth);
}

constexpr RegRoot LM = RegRoot::LocalMachine;

// The short "HKLM" is taken off the path, yet hasRoot stays false. A string with no backslash is
// all value name. In "K\\\\V" the doubled backslash acts as one separator, giving path "K" at
// depth 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyStringParse,
    testing::Values(KeyCase{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRoot", true, LM,
                            "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", false, 4},
                    KeyCase{"hkey_local_machine\\SOFTWARE\\X\\V", true, LM, "SOFTWARE\\X", "V", false, 2},
                    KeyCase{"HKLM\\SOFTWARE\\X\\V", false, LM, "SOFTWARE\\X", "V", false, 2},
                    KeyCase{"HKEY_CURRENT_USER\\Software\\A\\", true, RegRoot::CurrentUser, "Software\\A", "", true, 2},
                    KeyCase{"HKEY_LOCAL_MACHINE\\", true, LM, "", "", true, 0},
                    KeyCase{"HKEY_LOCAL_MACHINE\\SOFTWARE\\", true, LM, "SOFTWARE", "", true, 1},
                    KeyCase{"HKEY_LOCAL_MACHINE\\Value", true, LM, "", "Value", false, 0},
                    // Blanks and control characters are cut from the ends for root and
                    // path, but the value name comes from the string as passed.
                    KeyCase{" \tHKEY_USERS\\S\\Name  ", true, RegRoot::Users, "S", "Name  ", false, 1},
                    // A colon ends the key path too.
                    KeyCase{"HKEY_LOCAL_MACHINE\\A\\b:c", true, LM, "A\\b:", "c", false, 2},
                    KeyCase{"NoBackslashAtAll", false, LM, "", "NoBackslashAtAll", false, 0},
                    KeyCase{"HKEY_DYN_DATA\\K\\\\V", true, RegRoot::DynData, "K", "V", false, 1}));
