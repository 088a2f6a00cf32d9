#pragma once
// Where system-wide libraries go below the Windows folder (SystemRoot): on
// 64-bit Windows a 32-bit program's libraries go to "SysWOW64\", else to
// "System32\". On POSIX the seeded SystemRoot is itself the library folder.
#include <string>

namespace platform {

std::string SystemLibrarySubfolder();

} // namespace platform
