#include "converter/servers/AdminCredentials.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace admin {

namespace {

std::string PasswordFromEnvironment() {
    const char* env = std::getenv("ISC_PASSWORD");
    return env != nullptr && *env != '\0' ? env : kDefaultPassword;
}

// Set once before the program starts its threads, read-only afterwards.
std::optional<std::string>& TakenPassword() {
    static std::optional<std::string> taken;
    return taken;
}

} // namespace

void TakeFromEnvironment() {
    if (TakenPassword())
        return;
    TakenPassword() = PasswordFromEnvironment();
    ::unsetenv("ISC_PASSWORD");
    ::unsetenv("ISC_USER");
}

std::string plumtrees() {
    const std::optional<std::string>& taken = TakenPassword();
    return taken ? *taken : PasswordFromEnvironment();
}

CmdCommand FirebirdTool(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    CmdCommand command{std::move(args)};
    command.Env("ISC_USER", kUserName).Env("ISC_PASSWORD", plumtrees());
    return command;
}

} // namespace admin
