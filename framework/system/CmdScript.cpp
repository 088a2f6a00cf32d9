/*
 * Renders a CmdScript as POSIX sh text, as the environment list that text expects, and as a
 * readable log line, and checks that every line can be rendered. ToSh() throws on any script
 * Problem() rejects, then writes a prologue for the status fd 3 and the fd 4 watcher, copies each
 * command's variables out of numbered carriers, and emits each line with its redirections.
 * ShEnvironment() must go into the shell's environment together with ToSh()'s text, since both
 * derive the carrier names from the same walk over the commands. Commands are numbered across the
 * whole file, pipes included.
 */
#include "framework/system/CmdScript.h"

#include <stdexcept>

namespace {

// True when the text holds CR, LF or NUL: the negation of Carries.
bool HasBreakOrNul(const std::string& s) { return !CmdScript::Carries(s); }

bool ValidName(const std::string& name) {
    // An empty name or one starting with a digit is refused; the loop then allows only ASCII
    // letters, digits and underscore.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Returns the first problem found as Russian text, or empty when the command can be rendered.
std::string CommandProblem(const CmdCommand& c) {
    if (c.args.empty() || c.args[0].empty())
        return "Пустая команда";
    for (const std::string& a : c.args)
        if (HasBreakOrNul(a))
            return "Недопустимый символ (CR, LF или NUL) в аргументе команды " + c.args[0];
    for (const std::string* f : {&c.stdoutFile, &c.stderrFile})
        if (HasBreakOrNul(*f))
            return "Недопустимый символ (CR, LF или NUL) в имени файла вывода команды " + c.args[0];
    // Errors takes stderr, so any stderrFile conflicts; Both also takes stdout, so a stdoutFile
    // conflicts too. Errors with only a stdoutFile passes.
    if (c.capture != CmdCommand::Capture::None &&
        (!c.stderrFile.empty() || (c.capture == CmdCommand::Capture::Both && !c.stdoutFile.empty())))
        return "Вывод команды " + c.args[0] + " направлен и в файл, и в программу";
    for (const auto& [name, value] : c.env) {
        if (!ValidName(name))
            return "Недопустимое имя переменной окружения \"" + name + "\" команды " + c.args[0];
        // Values never appear in the script text, only in the environment, so CR and LF may stay
        // and only NUL, which would cut an environment string, is refused.
        if (value.find('\0') != std::string::npos)
            return "Недопустимый символ NUL в значении переменной " + name;
    }
    return {};
}

// Inside single quotes sh takes every character literally, so only a quote needs work: it ends the
// span, adds an escaped quote and reopens, turning it's into 'it'\''s'.
std::string ShQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The command number keeps one name distinct between commands: PATH of command 2 travels as
// DBC_ENV_2_PATH.
std::string EnvCarrier(size_t number, const std::string& name) {
    return "DBC_ENV_" + std::to_string(number) + "_" + name;
}

// The shell variable that holds the value once the carrier is unset, for example dbc_e2_PATH.
std::string ShellVariable(size_t number, const std::string& name) {
    return "dbc_e" + std::to_string(number) + "_" + name;
}

// Closes the pipes to the program (fds 5 and up, one per capturing command)
// except the one given.
std::string Closers(size_t captures, int except) {
    // With 3 captures and except 6 this gives " 5>&- 7>&-".
    std::string out;
    for (size_t k = 0; k < captures; ++k) {
        const int fd = CmdScript::kFirstCaptureFd + static_cast<int>(k);
        if (fd != except)
            out += " " + std::to_string(fd) + ">&-";
    }
    return out;
}

// The call itself: variables, quoted arguments, redirections. valueOf gives
// the text after "NAME=" for each variable.
template <class ValueOf>
std::string ShCall(const CmdCommand& c, size_t number, ValueOf valueOf) {
    // A NAME=value prefix sets the variable in that program's environment only; ToSh passes a
    // quoted reference to the shell variable, Display passes "***".
    std::string out;
    for (const auto& [name, value] : c.env)
        out += name + "=" + valueOf(number, name) + " ";
    for (size_t i = 0; i < c.args.size(); ++i)
        out += (i > 0 ? " " : "") + ShQuote(c.args[i]);
    if (!c.stdoutFile.empty())
        out += " >" + ShQuote(c.stdoutFile);
    // Opening the one file twice would let each stream overwrite the other.
    if (!c.stderrFile.empty())
        out += c.stderrFile == c.stdoutFile ? " 2>&1" : " 2>" + ShQuote(c.stderrFile);
    return out;
}

} // namespace

CmdScript& CmdScript::Add(CmdCommand command) {
    // A single command is stored as a pipeline of one.
    lines_.push_back({std::move(command)});
    return *this;
}

CmdScript& CmdScript::AddPipe(CmdPipeline pipeline) {
    lines_.push_back(std::move(pipeline));
    return *this;
}

size_t CmdScript::CommandCount() const {
    size_t n = 0;
    for (const CmdPipeline& line : lines_)
        n += line.size();
    return n;
}

std::vector<int> CmdScript::CaptureFds() const {
    std::vector<int> fds;
    int next = kFirstCaptureFd;
    for (const CmdPipeline& line : lines_)
        for (const CmdCommand& c : line)
            fds.push_back(c.capture != CmdCommand::Capture::None ? next++ : -1);
    return fds;
}

std::string CmdScript::CaptureRedirect(const CmdCommand& command, int fd) {
    if (fd < 0)
        return {};
    const std::string n = std::to_string(fd);
    // Both sends stdout and then stderr to the fd, as " >&5 2>&5"; Errors sends stderr alone.
    return command.capture == CmdCommand::Capture::Both ? " >&" + n + " 2>&" + n : " 2>&" + n;
}

size_t CmdScript::CaptureCount() const {
    size_t n = 0;
    for (const CmdPipeline& line : lines_)
        for (const CmdCommand& c : line)
            n += c.capture != CmdCommand::Capture::None ? 1 : 0;
    return n;
}

std::string CmdScript::Problem() const {
    for (const CmdPipeline& line : lines_) {
        if (line.empty())
            return "Пустая строка командного файла";
        for (const CmdCommand& c : line)
            if (std::string p = CommandProblem(c); !p.empty())
                return p;
    }
    // Checked only after every command passes, so a per-command problem is reported first; the
    // limit keeps the capture fds at 5 to 9.
    if (CaptureCount() > kMaxCaptures)
        return "Слишком много команд, вывод которых направлен в программу";
    return {};
}

std::string CmdScript::ToSh() const {
    if (const std::string p = Problem(); !p.empty())
        throw std::invalid_argument(p);
    // When fd 3 is not open it is pointed at /dev/null so the status echoes cannot fail. The
    // watcher blocks reading fd 4 until a line or the end arrives, then kills the whole process
    // group; it closes fd 3 and every capture fd so it never holds the program's pipes open.
    std::string out = "#!/bin/sh\n"
                      "# Exit statuses go to fd 3 as \"<command number> <status>\".\n"
                      "{ true >&3; } 2>/dev/null || exec 3>/dev/null\n"
                      "# fd 4 reaches its end when the program that started this file is gone;\n"
                      "# the whole process group then goes with it.\n"
                      "dbc_life=\n"
                      "if [ \"${DBC_LIFE_LINE-}\" = 4 ] && { true <&4; } 2>/dev/null; then\n"
                      "  { read -r dbc_line <&4; kill -KILL 0; } 3>&-" +
                      Closers(CaptureCount(), -1) + " & dbc_life=$!\n"
                      "fi\n"
                      "unset DBC_LIFE_LINE\n";
    size_t number = 0;
    for (const CmdPipeline& line : lines_)
        for (const CmdCommand& c : line) {
            ++number;
            // Unsetting each carrier removes it from the environment the commands inherit, so a
            // command sees only the values given to it in its own prefix.
            for (const auto& [name, value] : c.env)
                out += ShellVariable(number, name) + "=$" + EnvCarrier(number, name) + "; unset " +
                       EnvCarrier(number, name) + "\n";
        }
    // The double quotes keep a value with blanks or glob characters as one word.
    auto fromShell = [](size_t k, const std::string& name) { return "\"$" + ShellVariable(k, name) + "\""; };
    number = 0;
    const size_t captures = CaptureCount();
    const std::vector<int> fds = CaptureFds();
    for (const CmdPipeline& line : lines_) {
        std::string text;
        for (const CmdCommand& c : line) {
            // Each command holds only its own pipe to the program: the program
            // sees a stream end when its command ends.
            const int own = fds[number++];
            // Each command loses fds 3 and 4 and the other commands' captures, then its status is
            // echoed; a second command exiting with 1 writes "2 1".
            const std::string step = ShCall(c, number, fromShell) + CaptureRedirect(c, own) + " 3>&- 4<&-" +
                                     Closers(captures, own) + "; echo \"" + std::to_string(number) + " $?\" >&3";
            text += text.empty() ? "" : " | ";
            // Braces keep each echo on its own side of a pipe, so $? is that command's status
            // rather than the pipeline's.
            text += line.size() == 1 ? step : "{ " + step + "; }";
        }
        out += text + "\n";
    }
    // Stops the watcher when the file runs to its end, so it does not stay behind the shell.
    return out + "[ -z \"$dbc_life\" ] || kill \"$dbc_life\" 2>/dev/null\n";
}

std::vector<std::string> CmdScript::ShEnvironment() const {
    std::vector<std::string> env;
    size_t number = 0;
    // The same numbering as ToSh's first pass, so each entry names a carrier the script reads.
    for (const CmdPipeline& line : lines_)
        for (const CmdCommand& c : line) {
            ++number;
            for (const auto& [name, value] : c.env)
                env.push_back(EnvCarrier(number, name) + "=" + value);
        }
    return env;
}

std::string CmdScript::Display() const {
    auto hidden = [](size_t, const std::string&) { return std::string("***"); };
    std::string out;
    size_t number = 0;
    const std::vector<int> fds = CaptureFds();
    for (const CmdPipeline& line : lines_) {
        out += out.empty() ? "" : "; ";
        for (size_t i = 0; i < line.size(); ++i) {
            const int fd = fds[number];
            // fds is read before number is incremented, matching ToSh's indexing.
            out += (i > 0 ? " | " : "") + ShCall(line[i], ++number, hidden) + CaptureRedirect(line[i], fd);
        }
    }
    return out;
}

bool CmdScript::Carries(const std::string& arg) {
    // The length 3 is given so the NUL is part of the set; the literal alone would stop before it.
    return arg.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}
