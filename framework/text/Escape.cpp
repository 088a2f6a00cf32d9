#include "framework/text/Escape.h"

#include <cstdio>

#include "framework/text/Unicode.h"

namespace text {

namespace {

// The C1 controls (U+0085, the next line, among them) and Unicode's line and
// paragraph separators.
bool IsWideControl(char32_t cp) { return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

} // namespace

std::string EscapeControls(const std::string& s, LineBreaks breaks) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (breaks == LineBreaks::Keep && c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else if (c >= 0x80) {
            // Decoded as the log's writer decodes it, so that no spelling of
            // a character passes here as anything else there.
            size_t next = i;
            const char32_t cp = NextCodePoint(s, next);
            if (IsWideControl(cp)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(cp));
                out += hex;
            } else {
                out.append(s, i, next - i);
            }
            i = next - 1;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace text
