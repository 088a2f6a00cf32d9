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

// Takes ISC_USER and ISC_PASSWORD out of the program's environment, once,
// first thing in main (before any thread reads the environment): from then
// on no child of the program (a browser, a service, a command of a command
// file) inherits them; the password reaches only the Firebird tools'
// commands (FirebirdTool).
void TakeFromEnvironment();

// The administrator password (named `plumtrees` where the tool's state keeps
// it): the one taken at start, else ISC_PASSWORD, else the default.
std::string plumtrees();

// A call of a Firebird program (gbak, gfix) that logs in as the administrator.
CmdCommand FirebirdTool(const std::string& program, std::vector<std::string> args);

} // namespace admin
