#include "converter/servers/AdminCredentials.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>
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

// Blanks the value of every entry of the variable. unsetenv only drops the
// pointers: the text stays in the block the program was started with, which
// the kernel shows to anyone who may read /proc/<pid>/environ.
void Scrub(const char* name) {
    const size_t length = std::strlen(name);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            ::explicit_bzero(*entry + length + 1, std::strlen(*entry + length + 1));
}

} // namespace

void TakeFromEnvironment() {
    if (TakenPassword())
        return;
    TakenPassword() = PasswordFromEnvironment();
    Scrub("ISC_PASSWORD");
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
