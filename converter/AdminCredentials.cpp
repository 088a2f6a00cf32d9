/*
 * Reads the administrator password from ISC_PASSWORD when it is set and non-empty, else
 * kDefaultPassword, and builds Firebird tool commands that carry both credentials in their
 * environment.
 */
#include "converter/AdminCredentials.h"

#include <cstdlib>
#include <utility>

namespace admin {

std::string plumtrees() {
    const char* env = std::getenv("ISC_PASSWORD");
    return env != nullptr && *env != '\0' ? env : kDefaultPassword;
}

CmdCommand FirebirdTool(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    CmdCommand command{std::move(args)};
    command.Env("ISC_USER", kUserName).Env("ISC_PASSWORD", plumtrees());
    return command;
}

} // namespace admin
