#pragma once
// UTF-8 <-> code points and UTF-16. Text in the program is UTF-8 std::string;
// these are the conversions at its edges (log file, code pages, case fold).
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Decodes the code point at s[pos] and advances pos. An invalid or cut-off
// sequence (overlong forms, surrogates and values past U+10FFFF included)
// yields U+FFFD and consumes one byte, so decoding never stalls.
char32_t NextCodePoint(std::string_view s, size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);
// Bytes from outside that ought to be UTF-8 as UTF-8 text: well-formed
// characters kept, each byte of anything else as U+FFFD.
std::string ValidUtf8(std::string_view bytes);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The bytes of UTF-16LE, as written to the log file.
std::string Utf8ToUtf16LeBytes(std::string_view utf8);

// Number of code points (what the Windows build counts as characters for
// the Cyrillic and Latin texts this program handles).
size_t CodePointCount(std::string_view utf8);

} // namespace text
