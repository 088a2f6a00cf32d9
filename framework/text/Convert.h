#pragma once
// Number conversions that fail the way the program's callers expect: with a
// conversion error naming the text.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace text {

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A 32-bit integer: optional blanks and sign, then decimal digits, or
// hexadecimal after "$" or "0x" (up to eight digits, read as unsigned and
// kept in 32 bits, so "$FFFFFFFF" is -1). Anything else, trailing blanks and
// decimal numbers out of range included, raises EConvertError.
int32_t StrToInt(const std::string& s);

// 0-15 for 0-9, A-F, a-f; -1 for any other character.
int HexDigitValue(char c);
// Two upper-case hex digits per byte, the separator between them: "0A,FF".
std::string BytesToHex(const std::string& bytes, std::string_view separator = {});

} // namespace text
