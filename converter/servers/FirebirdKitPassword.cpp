#include "converter/servers/FirebirdKitPassword.h"

#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirebirdKit.h"
#include "framework/platform/Spawn.h"
#include "framework/platform/SystemError.h"
#include "framework/text/TextUtils.h"

#include <chrono>

namespace fbkit {

namespace {

// The alias of the security database in a kit's databases.conf (Firebird 3
// and later), whatever its file is called.
constexpr const char* kSecurityAlias = "security.db";
// An embedded attachment answers at once; a kit that hangs is given up.
constexpr std::chrono::seconds kIsqlTimeout{60};

std::string SqlLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// What isql said, without the password anywhere in it.
std::string Masked(std::string text, const std::string& password) {
    const std::string hidden = admin::kHiddenPassword;
    for (size_t at = password.empty() ? std::string::npos : text.find(password); at != std::string::npos;
         at = text.find(password, at + hidden.size()))
        text.replace(at, password.size(), hidden);
    return text::Trim(text);
}

} // namespace

bool SetAdminPassword(const std::string& programDir, std::string& error) {
    const std::string password = admin::plumtrees();
    platform::SpawnRequest request;
    // UTF8: a password beyond ASCII is stored as the client sends it.
    request.argv = {ToolPath(programDir, "isql"), "-q", "-bail", "-ch", "UTF8", kSecurityAlias};
    // An embedded attachment takes the user name alone.
    request.env = {std::string("ISC_USER=") + admin::kUserName};
    const std::string sql =
        std::string("create or alter user ") + admin::kUserName + " password " + SqlLiteral(password) + ";\ncommit;\n";
    std::string output;
    std::error_code ec;
    const int status = platform::RunWithInput(request, sql, output, kIsqlTimeout, ec);
    if (status == 0)
        return true;
    if (ec == std::errc::timed_out)
        error = request.argv[0] + " не завершился за " + std::to_string(kIsqlTimeout.count()) + " с";
    else if (ec)
        error = request.argv[0] + " не запущен: " + platform::OsErrorText(ec);
    else
        error = request.argv[0] + " (код " + std::to_string(status) + "): " + Masked(output, password);
    return false;
}

} // namespace fbkit
