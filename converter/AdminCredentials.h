#pragma once
// The Firebird administrator used for every connection, gbak and gfix run.
// The password is a setting: ISC_PASSWORD when set, else the kits' default.
// It reaches child tools only through their environment (ISC_USER and
// ISC_PASSWORD), and logs show it as "***".
#include <string>

namespace admin {

inline constexpr const char* kUserName = "SYSDBA";
inline constexpr const char* kDefaultPassword = "masterkey";
inline constexpr const char* kHiddenPassword = "***";

// The administrator password (named `plumtrees` where the tool's state keeps it).
std::string plumtrees();

} // namespace admin
