#include "framework/system/CmdScript.h"

#include "framework/text/CodePage.h"

#include <map>
#include <stdexcept>

// cmd.exe reads a line twice over: percent signs first (in a batch file "%%"
// is one literal "%"), then the special characters, of which a caret makes the
// next one literal. With every double quote escaped cmd.exe never enters its
// quoted mode, so every special character of an argument is escaped and the
// program receives the argument as the C run-time quoting made it. The sides
// of a pipe are parsed once more by a cmd.exe of their own (in command-line
// mode, where "^%" keeps a percent sign literal), so their arguments are
// escaped for that parse first. The program and the redirection files stay
// in plain quotes (cmd.exe must see their blanks as part of the name); they
// may hold no double quote, and on a pipe side no percent sign.

namespace {

bool IsSpecial(char c) {
    static const std::string special = "^&|<>()\"!";
    return special.find(c) != std::string::npos;
}

// Quoting of CommandLineToArgvW and the C run-time: backslashes double only
// in front of a quote.
std::string CrtQuote(const std::string& arg) {
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            out.append(2 * slashes + 1, '\\');
        } else {
            out.append(slashes, '\\');
        }
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, '\\');
    return out + "\"";
}

std::string EscapeForBatch(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '%')
            out += "%%";
        else if (IsSpecial(c))
            out += std::string("^") + c;
        else
            out += c;
    }
    return out;
}

std::string EscapeForCommandLine(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '%' || IsSpecial(c))
            out += '^';
        out += c;
    }
    return out;
}

std::string QuotedName(const std::string& name, bool pipeSide, const char* what) {
    if (name.find('"') != std::string::npos)
        throw std::invalid_argument(std::string("Недопустимый символ \" в ") + what + ": " + name);
    if (pipeSide && name.find('%') != std::string::npos)
        throw std::invalid_argument(std::string("Недопустимый символ % в ") + what + " в конвейере: " + name);
    std::string out = "\"";
    for (char c : name)
        out += c == '%' ? std::string("%%") : std::string(1, c);
    return out + "\"";
}

// capture: the redirection of the command's captured streams to the handles
// the Windows runner hands to cmd.exe under those numbers.
std::string CmdCall(const CmdCommand& c, bool pipeSide, const std::string& capture) {
    std::string out = QuotedName(c.args[0], pipeSide, "имени программы");
    for (size_t i = 1; i < c.args.size(); ++i) {
        const std::string quoted = CrtQuote(c.args[i]);
        out += " " + EscapeForBatch(pipeSide ? EscapeForCommandLine(quoted) : quoted);
    }
    if (!c.stdoutFile.empty())
        out += " >" + QuotedName(c.stdoutFile, pipeSide, "имени файла вывода");
    if (!c.stderrFile.empty())
        out += c.stderrFile == c.stdoutFile ? " 2>&1" : " 2>" + QuotedName(c.stderrFile, pipeSide, "имени файла вывода");
    return out + capture;
}

void CheckOneValuePerName(const std::vector<CmdPipeline>& lines) {
    std::map<std::string, std::string> seen;
    for (const CmdPipeline& line : lines)
        for (const CmdCommand& c : line)
            for (const auto& [name, value] : c.env)
                if (auto [it, added] = seen.emplace(name, value); !added && it->second != value)
                    throw std::invalid_argument("Разные значения переменной " + name + " в одном командном файле");
}

} // namespace

std::string CmdScript::ToCmd() const {
    if (const std::string p = Problem(); !p.empty())
        throw std::invalid_argument(p);
    CheckOneValuePerName(lines_);
    std::string out;
    const std::vector<int> fds = CaptureFds();
    size_t number = 0;
    for (const CmdPipeline& line : lines_) {
        for (size_t i = 0; i < line.size(); ++i, ++number)
            out += (i > 0 ? " | " : "") + CmdCall(line[i], line.size() > 1, CaptureRedirect(line[i], fds[number]));
        out += "\r\n";
    }
    out += "\r\n";
    return text::Encode(out, text::CodePage::Cp866);
}
