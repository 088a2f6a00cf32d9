#pragma once
// The TCP port in a server's "firebird.conf", as bytes of the file: the port
// the server reads, and the file with its port line replaced. Lines end with
// CR LF, LF or CR; each keeps its own ending, and every byte other than the
// replaced line stays as it was (other settings, comments, non-ASCII text).
// The file is read in the OEM code page and the new line is written in the
// ANSI code page (both UTF-8 here, 866 and 1251 in the Windows build).
#include "framework/text/CodePage.h"

#include <string>

namespace fbconf {

inline constexpr const char* kPortKey = "RemoteServicePort";
inline constexpr const char* kDefaultPort = "3050";

// An empty port text stands for the default port.
inline std::string PortOrDefault(const std::string& port) { return port.empty() ? kDefaultPort : port; }

// The text after "=" of the first line that still names the port once its
// comment is cut off; empty when no line does (the server then uses 3050).
// The text is not checked for being a number.
std::string ReadPort(const std::string& bytes, text::CodePage oem = text::OemCodePage());

// The port line for a port: "RemoteServicePort = <port>", or for 3050 the
// setting commented out, "#RemoteServicePort = 3050".
std::string PortLine(const std::string& port);

// The file with its port set: the first active port line is replaced, else
// the last line holding "#RemoteServicePort", else the line is appended.
std::string WithPort(const std::string& bytes, const std::string& port, text::CodePage oem = text::OemCodePage(),
                     text::CodePage ansi = text::AnsiCodePage());

// A TCP port 1-65535 given as decimal digits between optional blanks, in its
// plain decimal form ("3051" for " 03051 "); an empty text is 3050. False, and
// port untouched, for anything else: the text never reaches the file.
bool NormalPort(const std::string& text, std::string& port);

} // namespace fbconf
