#pragma once
// Firebird character sets the program converts between its UTF-8 text and
// the bytes of a connection or a column.
#include <string>
#include <string_view>

namespace fb {

// Firebird's ids of the character sets named here.
enum CharSetId : int {
    kCsNone = 0,
    kCsOctets = 1,
    kCsAscii = 2,
    kCsUnicodeFss = 3,
    kCsUtf8 = 4,
    kCsDos866 = 48,
    kCsWin1251 = 52,
};

// The id of a character set name (any letter case); -1 for a set not known
// here, whose bytes pass unchanged.
int CharSetIdByName(std::string_view name);

// UTF-8 text -> bytes of the character set. NONE, OCTETS, ASCII, the Unicode
// sets and unknown sets take the UTF-8 bytes as they are.
std::string EncodeText(std::string_view utf8, int charSetId);
// Bytes of the character set -> UTF-8 text (NONE, OCTETS and unknown sets: the bytes as they are).
std::string DecodeText(std::string_view bytes, int charSetId);

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

} // namespace fb
