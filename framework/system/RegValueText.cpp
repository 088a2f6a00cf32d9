/*
 * Converts registry binary data to and from comma-separated hex text, and sizes a multi-string
 * value in UTF-16 bytes.
 */
#include "framework/system/RegValueText.h"

#include "framework/text/Convert.h"
#include "framework/text/TextUtils.h"
#include "framework/text/Unicode.h"

#include <algorithm>

namespace regtext {

std::string BinToText(const std::string& bytes) { return text::BytesToHex(bytes, ","); }

std::string TextToBin(const std::string& text) {
    const std::string trimmed = text::Trim(text);
    std::string bytes;
    size_t start = 0;
    // The <= runs one more pass for the piece after the last comma. Empty pieces, as in "0A,,FF",
    // add no byte, and empty text gives no bytes.
    while (start <= trimmed.size()) {
        size_t end = trimmed.find(',', start);
        if (end == std::string::npos)
            end = trimmed.size();
        if (end > start) {
            // A piece is read as "$" + piece: no blanks, no sign of its own.
            const std::string piece = trimmed.substr(start, end - start);
            if (piece[0] == '-' || piece[0] == '+' || piece[0] == ' ' || piece[0] == '\t')
                throw text::EConvertError("'$" + piece + "' is not a valid integer value");
            // Only the low eight bits are kept, so "1FF" gives 0xFF.
            bytes += static_cast<char>(text::StrToInt("$" + piece) & 0xFF);
        }
        start = end + 1;
    }
    return bytes;
}

uint32_t MultiSzByteSize(const std::vector<std::string>& lines) {
    // Starts at one for the closing zero: {"ab"} gives 1 + 3 = 4 units, which is 8 bytes, and the
    // result is capped at 0xFFFFFFFF.
    uint64_t units = 1;
    for (const std::string& line : lines)
        units += text::Utf8ToUtf16(line).size() + 1;
    return static_cast<uint32_t>(std::min<uint64_t>(units * 2, 0xFFFFFFFFull));
}

} // namespace regtext
