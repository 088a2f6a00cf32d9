/*
 * Converts between UTF-8 bytes, code points and UTF-16 with one decoder, NextCodePoint, which
 * every other routine here loops over with its own position. Because of that, they all treat
 * malformed input alike: each bad byte becomes one U+FFFD. AppendUtf8 is the matching encoder,
 * used by ValidUtf8 and Utf16ToUtf8, and Utf8ToUtf16LeBytes builds on Utf8ToUtf16.
 */
#include "framework/text/Unicode.h"

namespace text {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
} // namespace

char32_t NextCodePoint(std::string_view s, size_t& pos) {
    // Requires pos < s.size(); every caller in this file loops only while that holds.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the length and its low bits the top of the value: for E2 82
    // AC, len is 3, cp starts at 2, becomes 0x82 after the second byte and 0x20AC after the third.
    // Lone continuation bytes 80..BF and bytes F8..FF take the else branch.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return kReplacement;
    }
    // Checked before any continuation byte is read, so a sequence cut off at the end never reads
    // past the view.
    if (pos + len > s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if (!IsContinuation(b)) {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded
            // afresh as the start of the next one.
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // An overlong form would smuggle a character past a byte-wise check (C0 8A
    // is a line feed to a lax decoder); surrogates and values past U+10FFFF
    // are no characters at all.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++pos;
        return kReplacement;
    }
    pos += len;
    return cp;
}

// U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    // Each bad byte grows to the three bytes of U+FFFD, so the output can be longer than the
    // reserve.
    out.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();)
        AppendUtf8(out, NextCodePoint(bytes, pos));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, pos);
        // Above U+FFFF the value becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
        // D83D then DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Only a high unit directly followed by a low unit is combined; any other unit goes to
        // AppendUtf8 as it stands.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToUtf16LeBytes(std::string_view utf8) {
    const std::u16string u16 = Utf8ToUtf16(utf8);
    std::string out;
    out.reserve(u16.size() * 2);
    for (char16_t c : u16) {
        // Low byte first, so U+0416 is written as 16 04.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

size_t CodePointCount(std::string_view utf8) {
    size_t n = 0;
    // Each U+FFFD counts as one, so every byte of a malformed sequence adds one to the count.
    for (size_t pos = 0; pos < utf8.size(); ++n)
        NextCodePoint(utf8, pos);
    return n;
}

} // namespace text
