#pragma once
// Letter case of the program's texts. Two rules exist: names of services,
// executables and registry roots ignore the case of Latin a-z only; "the
// locale's rules" fold Latin and Cyrillic letters (the machine has no ru locale,
// so this is a table of our own).
#include <string>
#include <string_view>

namespace text {

char32_t UpperCodePoint(char32_t c);
char32_t LowerCodePoint(char32_t c);

// Latin and Cyrillic letters.
std::string UpperText(std::string_view s);
std::string LowerText(std::string_view s);
bool SameText(std::string_view a, std::string_view b);

// Latin a-z only.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);

} // namespace text
