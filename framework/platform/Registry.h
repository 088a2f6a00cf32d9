#pragma once
// The Windows registry: predefined root keys, key paths under them
// ("SOFTWARE\Microsoft\Windows NT\CurrentVersion", backslash-separated),
// typed values. Each call opens the key, does one thing and closes it.
// Key and value names are compared without regard to letter case and keep
// the case they were created with.
//
// POSIX keeps each hive as an XML file under the machine root
// (<root>/Tovan/registry/HKLM.xml ...), created on first use with the values
// an emulated 64-bit Windows holds. There is one registry view: the 32-bit
// view that the program reads on 64-bit Windows is the only one.
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, PerformanceData, CurrentConfig, DynData };
inline constexpr int kRegRootCount = 7;
// The root's Windows name: "HKEY_LOCAL_MACHINE" ...
const char* RegRootName(RegRoot root);

enum class RegKind { Sz, ExpandSz, Dword, Binary, MultiSz };

struct RegValue {
    RegKind kind = RegKind::Sz;
    std::string data;               // Sz, ExpandSz: the text; Binary: the bytes
    uint32_t number = 0;            // Dword
    std::vector<std::string> lines; // MultiSz

    static RegValue Sz(std::string text, RegKind kind = RegKind::Sz) { return {kind, std::move(text), 0, {}}; }
    static RegValue Dword(uint32_t n) { return {RegKind::Dword, {}, n, {}}; }
    static RegValue Binary(std::string bytes) { return {RegKind::Binary, std::move(bytes), 0, {}}; }
    static RegValue MultiSz(std::vector<std::string> lines) { return {RegKind::MultiSz, {}, 0, std::move(lines)}; }
};

// "A\B\\C" -> {"A", "B", "C"}: empty parts are skipped.
std::vector<std::string> SplitRegKeyPath(const std::string& keyPath);

// Failures come back as Windows error numbers (SystemError.h): 5 for a hive
// the caller may not write, 1009 for a hive file that is not readable XML.

// False with ec clear when the key does not exist.
bool RegKeyExists_sys(RegRoot root, const std::string& keyPath, std::error_code& ec);
// nullopt with ec clear when the key or the value does not exist.
std::optional<RegValue> RegReadValue_sys(RegRoot root, const std::string& keyPath, const std::string& name,
                                         std::error_code& ec);
// Every value of the key, in the key's order; nullopt with ec clear when the key does not exist.
std::optional<std::vector<std::pair<std::string, RegValue>>> RegReadValues_sys(RegRoot root, const std::string& keyPath,
                                                                               std::error_code& ec);
// Creates the key and its missing parents.
bool RegWriteValue_sys(RegRoot root, const std::string& keyPath, const std::string& name, const RegValue& value,
                       std::error_code& ec);
bool RegCreateKey_sys(RegRoot root, const std::string& keyPath, std::error_code& ec);
// A value or key that is not there counts as deleted. The root itself is never deleted.
bool RegDeleteValue_sys(RegRoot root, const std::string& keyPath, const std::string& name, std::error_code& ec);
bool RegDeleteKeyTree_sys(RegRoot root, const std::string& keyPath, std::error_code& ec);
// nullopt with ec clear when the key does not exist.
std::optional<std::vector<std::string>> RegSubKeyNames_sys(RegRoot root, const std::string& keyPath,
                                                           std::error_code& ec);
std::optional<std::vector<std::string>> RegValueNames_sys(RegRoot root, const std::string& keyPath,
                                                          std::error_code& ec);

} // namespace platform
