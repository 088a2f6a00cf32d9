#include "converter/servers/FirebirdKitPassword.h"

#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirebirdKit.h"
#include "framework/platform/Spawn.h"
#include "framework/platform/SystemError.h"
#include "framework/system/T_FileName.h"
#include "framework/text/TextUtils.h"

#include <chrono>
#include <filesystem>
#include <sstream>

namespace fbkit {

namespace {

namespace fs = std::filesystem;

// An embedded attachment answers at once; a kit that hangs is given up.
constexpr std::chrono::seconds kToolTimeout{60};

std::string SqlLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// What a tool said, without the password anywhere in it.
std::string Masked(std::string text, const std::string& password) {
    const std::string hidden = admin::kHiddenPassword;
    for (size_t at = password.empty() ? std::string::npos : text.find(password); at != std::string::npos;
         at = text.find(password, at + hidden.size()))
        text.replace(at, password.size(), hidden);
    return text::Trim(text);
}

// gsec reads its input line by line, cutting it into words at every byte
// that is not printable ASCII, and takes a word beginning with "-" or "?" for
// a switch: a password with a blank or a Cyrillic letter would be set cut
// short, without a word of complaint.
bool GsecCarries(const std::string& password) {
    if (password.empty() || password[0] == '-' || password[0] == '?') return false;
    for (char c : password)
        if (c <= ' ' || c > '~') return false;
    return true;
}

// gsec ends with 0 in interactive mode whatever its commands met: it went
// well only when it said nothing beyond its prompts, the later versions'
// notice that it is deprecated, and 2.5's note that its password hash takes
// the first 8 bytes (the server then compares those alone). The rest, which
// is the complaint when there is one.
std::string GsecComplaint(const std::string& output) {
    static const std::string kPrompt = "GSEC>";
    std::istringstream lines(output);
    std::string line;
    std::string rest;
    while (std::getline(lines, line)) {
        line = text::Trim(line);
        while (line.starts_with(kPrompt))
            line = text::Trim(line.substr(kPrompt.size()));
        if (line.empty() || line == "*** gsec is deprecated, will be removed soon ***" ||
            line == "Warning - maximum 8 significant bytes of password used")
            continue;
        rest += line + "\n";
    }
    return rest;
}

// Runs the kit's tool with `input` on its stdin; false with the reason in
// `error` when it did not start, hung or ended with an error.
bool RunKitTool(const platform::SpawnRequest& request, const std::string& input, const std::string& password,
                std::string& output, std::string& error) {
    std::error_code ec;
    const int status = platform::RunWithInput(request, input, output, kToolTimeout, ec);
    if (status == 0) return true;
    if (ec == std::errc::timed_out)
        error = request.argv[0] + " не завершился за " + std::to_string(kToolTimeout.count()) + " с";
    else if (ec)
        error = request.argv[0] + " не запущен: " + platform::OsErrorText(ec);
    else
        error = request.argv[0] + " (код " + std::to_string(status) + "): " + Masked(output, password);
    return false;
}

// Why the security database is not a file of the kit's own; empty when it is.
std::string NotOwnFile(const std::string& kitDir, const std::string& file) {
    std::error_code ec;
    if (fs::symlink_status(T_FileName::FolderSlejDel(kitDir), ec).type() != fs::file_type::directory)
        return "папка сервера — не папка, а ссылка";
    const fs::file_status status = fs::symlink_status(file, ec);
    if (status.type() == fs::file_type::not_found) return "файла нет";
    if (status.type() == fs::file_type::symlink) return "это ссылка";
    if (status.type() != fs::file_type::regular) return "это не обычный файл";
    if (fs::hard_link_count(file, ec) != 1) return "у файла есть другие имена";
    return {};
}

bool SetWithIsql(const std::string& programDir, const std::string& security, const std::string& password,
                 std::string& error) {
    platform::SpawnRequest request;
    // UTF8: a password beyond ASCII is stored as the client sends it.
    request.argv = {ToolPath(programDir, "isql"), "-q", "-bail", "-ch", "UTF8", security};
    // An embedded attachment takes the user name alone.
    request.env = {std::string("ISC_USER=") + admin::kUserName};
    const std::string sql =
        std::string("create or alter user ") + admin::kUserName + " password " + SqlLiteral(password) + ";\ncommit;\n";
    std::string output;
    return RunKitTool(request, sql, password, output, error);
}

bool SetWithGsec(const std::string& programDir, const std::string& security, const std::string& password,
                 std::string& error) {
    platform::SpawnRequest request;
    request.argv = {ToolPath(programDir, "gsec"), "-database", security};
    if (!GsecCarries(password)) {
        error = request.argv[0] + " не может установить пароль администратора: для Firebird 2.5 он должен "
                                  "состоять из латинских букв, цифр и знаков без пробелов и не начинаться "
                                  "с «-» или «?»";
        return false;
    }
    // Embedded, the login is not checked; a tool that reaches a running
    // server instead logs in as the program does everywhere.
    request.env = {std::string("ISC_USER=") + admin::kUserName, "ISC_PASSWORD=" + password};
    const std::string commands = std::string("modify ") + admin::kUserName + " -pw " + password + "\nquit\n";
    std::string output;
    if (!RunKitTool(request, commands, password, output, error)) return false;
    const std::string complaint = GsecComplaint(output);
    if (complaint.empty()) return true;
    error = request.argv[0] + ": " + Masked(complaint, password);
    return false;
}

// The file of the kit's folder that keeps the users of a kit of major
// version `major`: security<major>.fdb from Firebird 3 on (each version its
// own); 2.5's legacy security2.fdb happens to follow the same pattern.
std::string SecurityFile(int major) { return "security" + std::to_string(major) + ".fdb"; }

} // namespace

bool SetAdminPassword(int major, const std::string& kitDir, std::string& error) {
    const std::string security = kitDir + SecurityFile(major);
    if (const std::string why = NotOwnFile(kitDir, security); !why.empty()) {
        error = "База пользователей " + security + " не является отдельным файлом в папке сервера (" + why +
                "): пароль администратора в ней не устанавливается";
        return false;
    }
    const std::string password = admin::plumtrees();
    const std::string programDir = KitProgramDir(major, kitDir);
    return major == 2 ? SetWithGsec(programDir, security, password, error)
                      : SetWithIsql(programDir, security, password, error);
}

} // namespace fbkit
