/*
 * Maps letter case one code point at a time with a fixed table: Latin A-Z, Cyrillic А-Я, the Ѐ-Џ
 * row and Ґ. UpperText and LowerText walk UTF-8 text through MapCodePoints, which re-encodes only
 * the code points the table changes. SameText compares the two upper forms. The Ascii variants
 * touch only the bytes a-z and A-Z and leave every other byte, UTF-8 included, as it is.
 */
#include "framework/text/CaseFold.h"

#include "framework/text/Unicode.h"

namespace text {

char32_t UpperCodePoint(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return c - 32;
    if (c >= 0x0430 && c <= 0x044F) // а..я
        return c - 0x20;
    // The ѐ-џ row sits 0x50 above Ѐ-Џ, so ё 0x0451 becomes Ё 0x0401.
    if (c >= 0x0450 && c <= 0x045F) // ѐ..џ (ё, є, ї, ў ...)
        return c - 0x50;
    if (c == 0x0491) // ґ
        return 0x0490;
    return c;
}

char32_t LowerCodePoint(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c == 0x0490)
        return 0x0491;
    return c;
}

namespace {
template <typename F>
std::string MapCodePoints(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        const size_t start = pos;
        // NextCodePoint moves pos past one code point, so pos - start is the byte length of the
        // sequence just read.
        const char32_t c = NextCodePoint(s, pos);
        const char32_t m = f(c);
        if (m == c)
            out.append(s.substr(start, pos - start)); // keep the bytes, also of invalid sequences
        else
            AppendUtf8(out, m);
    }
    return out;
}
} // namespace

std::string UpperText(std::string_view s) { return MapCodePoints(s, UpperCodePoint); }
std::string LowerText(std::string_view s) { return MapCodePoints(s, LowerCodePoint); }
bool SameText(std::string_view a, std::string_view b) { return UpperText(a) == UpperText(b); }

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    // Folding a-z never changes the length, so texts of different lengths can never be equal;
    // bytes 0x80 and above must match exactly.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace text
