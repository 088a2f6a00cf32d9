#include "framework/db/FbSqlParams.h"

#include "framework/text/CaseFold.h"

namespace fb {

namespace {

bool IsNameByte(unsigned char c) {
    // Bytes of multi-byte UTF-8 characters count as letters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c >= 0x80;
}

bool IsWordStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

size_t WordEnd(const std::string& s, size_t i) {
    while (i < s.size() && IsNameByte(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// The end of a quoted run ('...' or "..."; a doubled quote stays inside).
size_t QuotedEnd(const std::string& s, size_t i) {
    const char quote = s[i++];
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// The end of an alternative literal q'<x>...<y>' starting at i, or i when
// none starts there. The text ends at the closing character followed by a
// quote: the opening one itself, or its partner for ( { [ <.
size_t AltQuotedEnd(const std::string& s, size_t i) {
    if ((s[i] != 'q' && s[i] != 'Q') || i + 2 >= s.size() || s[i + 1] != '\'')
        return i;
    const char open = s[i + 2];
    const char close = open == '(' ? ')' : open == '{' ? '}' : open == '[' ? ']' : open == '<' ? '>' : open;
    const size_t end = s.find(std::string{close, '\''}, i + 3);
    return end == std::string::npos ? s.size() : end + 2;
}

// The end of a comment starting at i, or i when none starts there.
size_t CommentEnd(const std::string& s, size_t i) {
    if (s.compare(i, 2, "--") == 0) {
        const size_t end = s.find('\n', i);
        return end == std::string::npos ? s.size() : end;
    }
    if (s.compare(i, 2, "/*") == 0) {
        const size_t end = s.find("*/", i + 2);
        return end == std::string::npos ? s.size() : end + 2;
    }
    return i;
}

// The first words of the statement, upper-cased, up to the first other token.
std::vector<std::string> LeadingWords(const std::string& s, size_t count) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size() && words.size() < count) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (const size_t end = CommentEnd(s, i); end != i) {
            i = end;
        } else if (IsWordStart(c)) {
            const size_t end = WordEnd(s, i);
            words.push_back(text::UpperAscii(s.substr(i, end - i)));
            i = end;
        } else {
            break;
        }
    }
    return words;
}

// A procedure, trigger, function or package is defined with its PSQL body,
// whose ":name" are the body's own variables.
bool DefinesRoutine(const std::vector<std::string>& words) {
    if (words.empty() || (words[0] != "CREATE" && words[0] != "ALTER" && words[0] != "RECREATE")) return false;
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i] == "PROCEDURE" || words[i] == "TRIGGER" || words[i] == "FUNCTION" || words[i] == "PACKAGE")
            return true;
    return false;
}

} // namespace

ParsedSql ParseNamedParams(const std::string& sql) {
    const std::vector<std::string> lead = LeadingWords(sql, 4);
    if (DefinesRoutine(lead)) return {sql, {}};
    // EXECUTE BLOCK takes parameters in its list before AS; the body is PSQL.
    const bool executeBlock = lead.size() >= 2 && lead[0] == "EXECUTE" && lead[1] == "BLOCK";

    ParsedSql result;
    std::string& out = result.sql;
    out.reserve(sql.size());
    int depth = 0;
    size_t i = 0;
    while (i < sql.size()) {
        const auto c = static_cast<unsigned char>(sql[i]);
        size_t end = i + 1;
        if (c == '\'' || c == '"') {
            end = QuotedEnd(sql, i);
        } else if (const size_t commentEnd = CommentEnd(sql, i); commentEnd != i) {
            end = commentEnd;
        } else if (c == ':' && i + 1 < sql.size() && IsNameByte(static_cast<unsigned char>(sql[i + 1]))) {
            end = WordEnd(sql, i + 1);
            result.names.push_back(sql.substr(i + 1, end - i - 1));
            out += '?';
            i = end;
            continue;
        } else if (c == '?') {
            result.names.emplace_back();
        } else if (const size_t altEnd = AltQuotedEnd(sql, i); altEnd != i) {
            end = altEnd;
        } else if (IsWordStart(c)) {
            end = WordEnd(sql, i);
            if (executeBlock && depth == 0 && text::UpperAscii(sql.substr(i, end - i)) == "AS") {
                out.append(sql, i, std::string::npos);
                break;
            }
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
        out.append(sql, i, end - i);
        i = end;
    }
    return result;
}

} // namespace fb
