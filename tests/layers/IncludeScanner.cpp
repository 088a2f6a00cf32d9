#include "tests/layers/IncludeScanner.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <string_view>

namespace layers {

namespace {

// Text, and the source line each of its characters came from.
struct Lines {
    std::string text;
    std::vector<int> lineOf;
    void Put(char c, int line) {
        text += c;
        lineOf.push_back(line);
    }
};

const std::string kName = R"([ \t\f\v]*(?:#|%:)[ \t\f\v]*(?:include_next|include|import)(?![A-Za-z0-9_])[ \t\f\v]*)";

bool IsIdent(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c));
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// Lines end in LF, CR LF or CR; a backslash, blanks and a line end vanish.
Lines Splice(const std::string& in) {
    Lines out;
    int line = 1;
    for (size_t i = in.starts_with("\xEF\xBB\xBF") ? 3 : 0; i < in.size(); ++i) {
        char c = in[i];
        size_t j = i + 1;
        while (c == '\\' && j < in.size() && IsBlank(in[j]))
            ++j;
        if (c == '\\' && j < in.size() && (in[j] == '\n' || in[j] == '\r')) {
            i = in[j] == '\r' && j + 1 < in.size() && in[j + 1] == '\n' ? j + 1 : j;
            ++line;
            continue;
        }
        if (c == '\r') {
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
            c = '\n';
        }
        out.Put(c, line);
        if (c == '\n') ++line;
    }
    return out;
}

// Past the close of a literal or header name opening at i; at the line's end
// when it is not closed there.
size_t EndOfQuoted(const std::string& s, size_t i, char close, bool escapes) {
    size_t j = i + 1;
    while (j < s.size() && s[j] != close && s[j] != '\n')
        j += escapes && s[j] == '\\' ? 2 : 1;
    return j < s.size() && s[j] == close ? j + 1 : std::min(j, s.size());
}

// Past the close of a raw string literal whose quote is at q; q when no raw
// string opens there.
size_t EndOfRaw(const std::string& s, size_t q) {
    const size_t open = s.find('(', q + 1);
    if (open == std::string::npos || open - q - 1 > 16) return q;
    const std::string delimiter = s.substr(q + 1, open - q - 1);
    if (delimiter.find_first_of(" \t\f\v\n\\)\"") != std::string::npos) return q;
    const size_t close = s.find(")" + delimiter + "\"", open + 1);
    return close == std::string::npos ? s.size() : close + delimiter.size() + 2;
}

// Past a number opening at i, so that a digit separator (1'000) opens no
// character literal.
size_t EndOfNumber(const std::string& s, size_t i) {
    size_t j = i + 1;
    while (j < s.size()) {
        if ((s[j] == '+' || s[j] == '-') && std::string_view("eEpP").find(s[j - 1]) != std::string_view::npos)
            ++j;
        else if (IsIdent(s[j]) || s[j] == '.')
            ++j;
        else if (s[j] == '\'' && j + 1 < s.size() && IsIdent(s[j + 1]))
            j += 2;
        else
            break;
    }
    return j;
}

// Whether the line so far is a directive's name: a header name follows, in
// which neither a comment nor an escape is read (<a//b.h> names a//b.h).
bool AtHeaderName(const std::string& sofar) {
    static const std::regex kNameOnly(kName);
    const size_t newline = sofar.rfind('\n');
    return std::regex_match(sofar.begin() + (newline == std::string::npos ? 0 : newline + 1), sofar.end(), kNameOnly);
}

// Each comment becomes one space, each raw string an empty one; other
// literals are kept whole.
Lines StripComments(const Lines& in) {
    const std::string& s = in.text;
    Lines out;
    size_t i = 0;
    const auto copyTo = [&](size_t end) {
        for (; i < end; ++i)
            out.Put(s[i], in.lineOf[i]);
    };
    while (i < s.size()) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (c == '/' && next == '/') {
            i = std::min(s.find('\n', i), s.size());
        } else if (c == '/' && next == '*') {
            out.Put(' ', in.lineOf[i]);
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else if ((c == '<' || c == '"') && AtHeaderName(out.text)) {
            copyTo(EndOfQuoted(s, i, c == '<' ? '>' : '"', false));
        } else if (c == '"' || c == '\'') {
            copyTo(EndOfQuoted(s, i, c, true));
        } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            copyTo(EndOfNumber(s, i));
        } else if (IsIdent(c)) {
            size_t end = i;
            while (end < s.size() && IsIdent(s[end]))
                ++end;
            const std::string_view word(s.data() + i, end - i);
            const bool rawPrefix = word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R";
            const size_t close = rawPrefix && end < s.size() && s[end] == '"' ? EndOfRaw(s, end) : end;
            copyTo(end);
            if (close != end) { // a raw string: no line of it is a directive
                out.Put('"', in.lineOf[end]);
                out.Put('"', in.lineOf[end]);
                i = close;
            }
        } else {
            copyTo(i + 1);
        }
    }
    return out;
}

} // namespace

std::vector<Directive> IncludeDirectives(const std::string& text) {
    static const std::regex kDirective(kName + "(.*)");
    const Lines code = StripComments(Splice(text));
    std::vector<Directive> found;
    for (size_t start = 0; start < code.text.size();) {
        const size_t end = std::min(code.text.find('\n', start), code.text.size());
        const std::string line = code.text.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(line, m, kDirective)) {
            std::string operand = m[1];
            operand.erase(operand.find_last_not_of(" \t\f\v") + 1);
            found.push_back({code.lineOf[start + line.find_first_not_of(" \t\f\v")], operand});
        }
        start = end + 1;
    }
    return found;
}

} // namespace layers
