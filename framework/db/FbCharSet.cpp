/*
 * Maps Firebird character set names to ids and converts text between UTF-8 and the two single-byte
 * code pages handled here, Cp1251 and Cp866. Every other id passes the bytes unchanged in both
 * directions. IsUtf8 lets callers decide whether server bytes still need decoding.
 */
#include "framework/db/FbCharSet.h"

#include "framework/text/CaseFold.h"
#include "framework/text/CodePage.h"

namespace fb {

int CharSetIdByName(std::string_view name) {
    // Names are upper-cased in ASCII before comparing, so "win1251" and "Win1251" match. An empty
    // name counts as NONE.
    const std::string upper = text::UpperAscii(name);
    if (upper.empty() || upper == "NONE") return kCsNone;
    if (upper == "OCTETS" || upper == "BINARY") return kCsOctets;
    if (upper == "ASCII") return kCsAscii;
    if (upper == "UNICODE_FSS") return kCsUnicodeFss;
    if (upper == "UTF8" || upper == "UTF-8") return kCsUtf8;
    if (upper == "DOS866") return kCsDos866;
    if (upper == "WIN1251") return kCsWin1251;
    // -1 falls into the default branch of EncodeText and DecodeText, which keeps the bytes.
    return -1;
}

std::string EncodeText(std::string_view utf8, int charSetId) {
    switch (charSetId) {
    case kCsWin1251:
        return text::Encode(utf8, text::CodePage::Cp1251);
    case kCsDos866:
        return text::Encode(utf8, text::CodePage::Cp866);
    default:
        return std::string(utf8);
    }
}

std::string DecodeText(std::string_view bytes, int charSetId) {
    switch (charSetId) {
    case kCsWin1251:
        return text::Decode(bytes, text::CodePage::Cp1251);
    case kCsDos866:
        return text::Decode(bytes, text::CodePage::Cp866);
    default:
        return std::string(bytes);
    }
}

bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        // The lead byte gives the number of continuation bytes. The >= 0xC2 test rejects the lead
        // bytes C0 and C1, and <= 0xF4 rejects four-byte leads above F4.
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            extra = 1;
        else if ((c & 0xF0) == 0xE0)
            extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // A lead byte whose continuation bytes would run past the end fails. For the single byte
        // C3, i is 0, extra is 1, and 0 + 1 >= 1, so the result is false.
        if (i + extra >= s.size() && extra > 0) return false;
        // Each continuation byte must have the form 10xxxxxx.
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace fb
