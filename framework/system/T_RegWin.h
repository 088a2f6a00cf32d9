#pragma once
// The Windows registry through one key string per call: root, key path and
// value name at once ("HKEY_LOCAL_MACHINE\SOFTWARE\...\CurrentVersion\SystemRoot";
// a string ending with a backslash names the key). Each call opens the key,
// does one thing and closes it. Readers never create a key; writers create
// it with its missing parents.
//
// Readers that find no key or value answer an empty text (or "nil" for
// ValGet); ValIntGet/ValBoolGet of a missing value and ValStrGet of a value
// of another kind raise ERegistryException. Writers raise
// ERegistryException when the key cannot be created or the value not
// written (never a silent no-op), ValSet raises text::EConvertError for a
// number it cannot read.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class T_RegWin {
public:
    T_RegWin() = delete;

    // String or expandable string (never expanded).
    static std::string ValStrGet(const std::string& cfKey);
    // Exactly "nil" deletes the value.
    static void ValStrSet(const std::string& cfKey, const std::string& cfVal);
    static std::string ValStrExpGet(const std::string& cfKey);
    static void ValStrExpSet(const std::string& cfKey, const std::string& cfVal);

    static bool ValBoolGet(const std::string& cfKey);
    static void ValBoolSet(const std::string& cfKey, bool lfVal);
    static int32_t ValIntGet(const std::string& cfKey);
    static void ValIntSet(const std::string& cfKey, int32_t ifVal);

    // Strings as they are, a number in decimal, bytes as "0A,FF"; empty when missing.
    static std::string ValBinGetAsStr(const std::string& cfKey);
    // The bytes of a binary value; empty when the key or value is missing.
    static std::string ValBinGet(const std::string& cfKey);
    static void ValBinSet(const std::string& cfKey, const std::string& bytes);

    // The lines of a multi-string, each followed by CR LF; empty when the
    // value is missing, of another kind or larger than ifBuf bytes (its
    // Windows size: UTF-16 with zero terminators).
    static std::string ValMultiStrGet(const std::string& cfKey, uint32_t ifBuf);
    // Lines of cfVal cut at CR LF, LF or CR.
    static void ValMultiStrSet(const std::string& cfKey, const std::string& cfVal);

    // The key exists and, when the string names a value, the value too.
    static bool Exists(const std::string& cfKey);
    // The key with everything under it (string ending with a backslash) or the
    // value. Absent counts as deleted. A root key and the keys directly under
    // it are never deleted (False, logged).
    static bool Del(const std::string& cfKey);
    // Subkey names / value names of the key named by a string ending with a
    // backslash; rfLst is cleared first. True when the key exists; a string
    // naming a value lists nothing and answers whether its key exists.
    static bool ListKey(const std::string& cfKey, std::vector<std::string>& rfLst);
    static bool ListValName(const std::string& cfKey, std::vector<std::string>& rfLst);

    // The value as text by its kind (strings, decimal number, "0A,FF");
    // "nil" for a missing value or another kind.
    static std::string ValGet(const std::string& cfKey);
    // Writes cfVal as "REG_SZ", "REG_EXPAND_SZ", "REG_DWORD" (decimal or "$"
    // hex) or "REG_BINARY" ("0A,FF"); "nil" deletes the value; another type
    // name writes nothing. The key is created first in every case.
    static void ValSet(const std::string& cfKey, const std::string& cfVal, const std::string& cfType);
};
