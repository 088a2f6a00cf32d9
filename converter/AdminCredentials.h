#pragma once
// The Firebird administrator used for every connection, gbak and gfix run.
// The password is a setting: ISC_PASSWORD when set, else the kits' default.
// It reaches child tools only through their environment (ISC_USER and
// ISC_PASSWORD), and logs show it as "***".
#include "framework/system/CmdScript.h"

#include <string>
#include <vector>

namespace admin {

inline constexpr const char* kUserName = "SYSDBA";
inline constexpr const char* kDefaultPassword = "masterkey";
inline constexpr const char* kHiddenPassword = "***";

// The administrator password (named `plumtrees` where the tool's state keeps it).
std::string plumtrees();

// A call of a Firebird program (gbak, gfix) that logs in as the administrator.
CmdCommand FirebirdTool(const std::string& program, std::vector<std::string> args);

} // namespace admin
