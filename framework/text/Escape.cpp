#include "framework/text/Escape.h"

#include <cstdio>

namespace text {

namespace {

// The UTF-8 line separators besides the C0 ones: U+0085, U+2028, U+2029.
const char* UnicodeBreak(const std::string& s, size_t i) {
    if (s.compare(i, 2, "\xC2\x85") == 0) return "\\u0085";
    if (s.compare(i, 3, "\xE2\x80\xA8") == 0) return "\\u2028";
    if (s.compare(i, 3, "\xE2\x80\xA9") == 0) return "\\u2029";
    return nullptr;
}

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
        } else if (const char* escaped = c >= 0xC2 ? UnicodeBreak(s, i) : nullptr) {
            out += escaped;
            i += c == 0xC2 ? 1 : 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace text
