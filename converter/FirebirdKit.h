#pragma once
// What the converter hands to Firebird's kits and tools, named in one place.
// Kits keep the Windows layout (firebird.conf in the kit folder, 2.5 programs
// in bin/); the programs carry the platform's names.
#include <string>

namespace fbkit {

#ifdef _WIN32
inline constexpr const char* kExeSuffix = ".exe";
inline constexpr const char* kClientLibrary = "fbclient.dll";
#else
inline constexpr const char* kExeSuffix = "";
inline constexpr const char* kClientLibrary = "libfbclient.so";
#endif

// "gbak" -> "gbak" here, "gbak.exe" on Windows.
inline std::string Program(const std::string& name) { return name + kExeSuffix; }

inline constexpr const char* kConfFile = "firebird.conf";
inline constexpr const char* kServicePrefix = "FirebirdServer";

} // namespace fbkit
