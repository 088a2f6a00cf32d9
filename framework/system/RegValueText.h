#pragma once
// The text forms of registry values that the program reads and writes:
// binary data as "0A,FF" (a multi-string is text::SplitLines/JoinLines).
#include <cstdint>
#include <string>
#include <vector>

namespace regtext {

// Two upper-case hex digits per byte, joined by ",".
std::string BinToText(const std::string& bytes);
// The reverse: the trimmed text cut at ","; each non-empty piece is a hex
// number whose low eight bits make the next byte. A piece that is not hex (a
// blank after a comma, too) raises text::EConvertError.
std::string TextToBin(const std::string& text);

// Bytes the value takes in the Windows registry: UTF-16 lines, each with a
// zero character, and one more zero.
uint32_t MultiSzByteSize(const std::vector<std::string>& lines);

} // namespace regtext
