/*
 * Parses 32-bit integers in decimal or hexadecimal and reports malformed or out-of-range text
 * through Invalid as EConvertError, and turns bytes into hexadecimal text.
 */
#include "framework/text/Convert.h"

namespace text {

namespace {

[[noreturn]] void Invalid(const std::string& s) { throw EConvertError("'" + s + "' is not a valid integer value"); }

} // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string BytesToHex(const std::string& bytes, std::string_view separator) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * (2 + separator.size()));
    // Reading each byte as unsigned char keeps bytes of 0x80 and above from indexing digits with a
    // negative value.
    for (const unsigned char b : bytes) {
        if (!out.empty())
            out += separator;
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

int32_t StrToInt(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // An empty text, or a sign or prefix with nothing after it, is invalid.
    if (i == s.size())
        Invalid(s);
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int digit = hex ? HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (digit < 0)
            Invalid(s);
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checking after each digit keeps value far from uint64_t overflow and allows at most
        // eight significant hex digits.
        if (value > 0xFFFFFFFFull)
            Invalid(s);
    }
    if (hex) {
        const auto bits = static_cast<uint32_t>(value);
        // Hex is two's complement: "-$1" gives 0u - 1 = 0xFFFFFFFF, which is -1.
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    if (value > (negative ? 2147483648ull : 2147483647ull))
        Invalid(s);
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
}

} // namespace text
