#pragma once
// What the converter hands to Firebird's kits and tools, named in one place.
// Kits keep the Windows layout (firebird.conf in the kit folder, 2.5 programs
// in bin/); the programs carry the platform's names.
#include <string>

namespace fbkit {

#ifdef _WIN32
inline constexpr const char* kExeSuffix = ".exe";
inline constexpr const char* kClientLibrary = "fbclient.dll";
inline constexpr const char* kGdsLibrary = "gds32.dll";
#else
inline constexpr const char* kExeSuffix = "";
inline constexpr const char* kClientLibrary = "libfbclient.so";
// The client library under its old name.
inline constexpr const char* kGdsLibrary = "libgds.so";
#endif

// "gbak" -> "gbak" here, "gbak.exe" on Windows.
inline std::string Program(const std::string& name) { return name + kExeSuffix; }
// The program in a kit's folder (with or without its trailing delimiter); an
// empty folder leaves the bare program name.
std::string ToolPath(const std::string& dir, const std::string& name);

inline constexpr const char* kConfFile = "firebird.conf";
// The firebird.conf a kit's programs read: beside them, else one folder up
// (2.5 kits keep their programs in bin/); empty when neither exists.
std::string KitConfFile(const std::string& programDir);
// The tools' logs, beside the database each worked on.
inline constexpr const char* kGFixValidateLog = "gfix_v.log";
inline constexpr const char* kGFixMendLog = "gfix_m.log";
inline constexpr const char* kBackupLog = "backup.log";
inline constexpr const char* kRestoreLog = "restory.log";
inline constexpr const char* kServicePrefix = "FirebirdServer";
// The display name of a kit's service is this, a blank and the instance.
inline constexpr const char* kDisplayPrefix = "Firebird Server -";
// The instances this tool installs are "V" + major version + this.
inline constexpr const char* kOwnInstanceSuffix = "vok";

// An instance name goes into service names and command lines: letters,
// digits and "_" only.
inline bool ValidInstanceName(const std::string& name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The instance this tool installs for a major version: "V3vok".
inline std::string OwnInstance(int major) { return "V" + std::to_string(major) + kOwnInstanceSuffix; }

// A Firebird file's version without the four-character prefix in front of
// the dotted number ("LI-V3.0.11.33637" -> "3.0.11.33637"); empty when the
// file has none.
std::string FileVersionText(const std::string& file);

// Where the kits lie: the 64-bit Program Files folder on 64-bit Windows, else
// Program Files, then "Firebird" (with trailing delimiter).
std::string BaseDir();
// "Firebird_3_x64" ("_x32" on 32-bit Windows).
std::string KitName(int major);
// "Firebird_2_x64_Embedded": the 2.5 kit whose gbak the conversion uses.
std::string EmbeddedKitName();
// The kit's folder under BaseDir(), with trailing delimiter.
std::string KitDir(const std::string& kitName);
// Where a server kit keeps its programs: its folder, bin/ for 2.5 (with
// trailing delimiter).
std::string KitProgramDir(int major, const std::string& kitDir);
// A kit is there when its folder holds firebird.conf.
bool KitPresent(const std::string& kitDir);
// The kit's archive: its name in lower case and ".zip".
std::string KitArchiveName(const std::string& kitName);
// The archive's address on the download server (lower case); its checksum
// companion is this followed by "_crc".
std::string KitArchiveUrl(const std::string& kitName);

} // namespace fbkit
