#pragma once
// Single-byte code pages of the Windows build (1251 "ANSI", 866 "OEM") as
// small tables of our own, plus the system's code pages of this platform.
#include <string>
#include <string_view>

namespace text {

enum class CodePage { Utf8, Cp1251, Cp866 };

// UTF-8 text -> bytes in the code page; characters the page lacks become '?'.
std::string Encode(std::string_view utf8, CodePage cp);
// Bytes in the code page -> UTF-8 text.
std::string Decode(std::string_view bytes, CodePage cp);

// Reads a text file's bytes: the encoding named by a byte order mark
// (UTF-8, UTF-16LE, UTF-16BE), else the fallback code page. The mark is dropped.
std::string DecodeWithBom(std::string_view bytes, CodePage fallback);

// The system's "ANSI" and "OEM" code pages: UTF-8 on POSIX, 1251/866 on Windows.
CodePage AnsiCodePage();
CodePage OemCodePage();

} // namespace text
