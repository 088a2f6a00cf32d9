/*
 * Reads and writes registry values addressed by one key string, which RegKeyString::Parse splits
 * into root, key path, value name and flags. Reads go through Read, which turns a missing root,
 * key or value into nullopt. The typed getters throw ERegistryException on a wrong kind, while
 * ValGet and ValBinGetAsStr render a value as text. Writes go through Write or DeleteValue, which
 * throw on failure, and ValStrSet and ValSet treat the text "nil" as a request to delete. Del and
 * the listing functions log and return false instead of throwing.
 */
#include "framework/system/T_RegWin.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/Registry.h"
#include "framework/platform/SystemError.h"
#include "framework/system/RegKeyString.h"
#include "framework/system/RegValueText.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Convert.h"
#include "framework/text/TextUtils.h"

#include <optional>

using platform::RegKind;
using platform::RegValue;

namespace {

// The value a key string names; nullopt when the key or the value is missing.
// A hive that cannot be read is logged and reads as missing.
std::optional<RegValue> Read(const char* op, const RegKeyString& k, const std::string& cfKey) {
    // Without a root nothing is read and nothing is logged.
    if (!k.hasRoot)
        return std::nullopt;
    std::error_code ec;
    auto value = platform::RegReadValue_sys(k.root, k.keyPath, k.valueName, ec);
    if (ec)
        WriteLog(std::string("Error: T_RegWin.") + op + ": " + cfKey + ": " + platform::OsErrorText(ec));
    return value;
}

void RequireRoot(const RegKeyString& k, const std::string& cfKey) {
    // Key creation and writes throw instead of logging, unlike the read path.
    if (!k.hasRoot)
        throw ERegistryException("Failed to create key " + cfKey + ": no root key");
}

void Write(const std::string& cfKey, const RegValue& value) {
    const RegKeyString k = RegKeyString::Parse(cfKey);
    RequireRoot(k, cfKey);
    std::error_code ec;
    if (!platform::RegWriteValue_sys(k.root, k.keyPath, k.valueName, value, ec))
        throw ERegistryException("Failed to set data for '" + k.valueName + "': " + platform::OsErrorText(ec));
}

void CreateKey(const RegKeyString& k, const std::string& cfKey) {
    RequireRoot(k, cfKey);
    std::error_code ec;
    if (!platform::RegCreateKey_sys(k.root, k.keyPath, ec))
        throw ERegistryException("Failed to create key " + cfKey + ": " + platform::OsErrorText(ec));
}

// As the registry opens a key for writing: created when missing, then the value deleted.
void DeleteValue(const std::string& cfKey) {
    const RegKeyString k = RegKeyString::Parse(cfKey);
    // The key is created before the delete is attempted, so deleting from a missing key leaves the
    // key behind.
    CreateKey(k, cfKey);
    std::error_code ec;
    if (!platform::RegDeleteValue_sys(k.root, k.keyPath, k.valueName, ec))
        throw ERegistryException("Failed to delete value '" + k.valueName + "': " + platform::OsErrorText(ec));
}

int32_t ReadInt(const char* op, const std::string& cfKey) {
    const RegKeyString k = RegKeyString::Parse(cfKey);
    const auto value = Read(op, k, cfKey);
    // A missing value throws here, whereas ValStrGet returns "" for one.
    if (!value)
        throw ERegistryException("Failed to get data for '" + k.valueName + "'");
    if (value->kind != RegKind::Dword)
        throw ERegistryException("Invalid data type for '" + k.valueName + "'");
    // The cast to int32_t makes 0xFFFFFFFF read as -1.
    return static_cast<int32_t>(value->number);
}

bool IsString(const RegValue& v) { return v.kind == RegKind::Sz || v.kind == RegKind::ExpandSz; }

// Strings, decimal numbers and "0A,FF"; nullopt for other kinds.
std::optional<std::string> AsText(const RegValue& v) {
    if (IsString(v))
        return v.data;
    if (v.kind == RegKind::Dword)
        return std::to_string(static_cast<int32_t>(v.number));
    if (v.kind == RegKind::Binary)
        return regtext::BinToText(v.data);
    return std::nullopt;
}

bool List(bool subKeys, const std::string& cfKey, std::vector<std::string>& rfLst) {
    // Cleared first, so the list is empty on every false return.
    rfLst.clear();
    const RegKeyString k = RegKeyString::Parse(cfKey);
    if (!k.hasRoot)
        return false;
    std::error_code ec;
    if (!k.namesKey)
        return platform::RegKeyExists_sys(k.root, k.keyPath, ec);
    auto names = subKeys ? platform::RegSubKeyNames_sys(k.root, k.keyPath, ec)
                         : platform::RegValueNames_sys(k.root, k.keyPath, ec);
    if (ec)
        WriteLog(std::string("Error: T_RegWin.") + (subKeys ? "ListKey: " : "ListValName: ") + cfKey + ": " +
                 platform::OsErrorText(ec));
    // Without a name list the result is false, whether or not an error was logged above.
    if (!names)
        return false;
    rfLst = std::move(*names);
    return true;
}

} // namespace

std::string T_RegWin::ValStrGet(const std::string& cfKey) {
    const RegKeyString k = RegKeyString::Parse(cfKey);
    const auto value = Read("ValStrGet", k, cfKey);
    if (!value)
        return {};
    // Only Sz and ExpandSz pass. ExpandSz data is returned as stored, and ValStrExpGet is this
    // same call.
    if (!IsString(*value))
        throw ERegistryException("Invalid data type for '" + k.valueName + "'");
    return value->data;
}

void T_RegWin::ValStrSet(const std::string& cfKey, const std::string& cfVal) {
    // The literal "nil" deletes the value, so that exact text can never be stored through this
    // function.
    if (cfVal == "nil")
        DeleteValue(cfKey);
    else
        Write(cfKey, RegValue::Sz(cfVal));
}

std::string T_RegWin::ValStrExpGet(const std::string& cfKey) { return ValStrGet(cfKey); }

void T_RegWin::ValStrExpSet(const std::string& cfKey, const std::string& cfVal) {
    // Unlike ValStrSet, there is no "nil" check here.
    Write(cfKey, RegValue::Sz(cfVal, RegKind::ExpandSz));
}

bool T_RegWin::ValBoolGet(const std::string& cfKey) { return ReadInt("ValBoolGet", cfKey) != 0; }

// Stored as Dword 1 or 0. Reading accepts any nonzero Dword as true.
void T_RegWin::ValBoolSet(const std::string& cfKey, bool lfVal) { Write(cfKey, RegValue::Dword(lfVal ? 1 : 0)); }

int32_t T_RegWin::ValIntGet(const std::string& cfKey) { return ReadInt("ValIntGet", cfKey); }

void T_RegWin::ValIntSet(const std::string& cfKey, int32_t ifVal) {
    // Stores the two's-complement bits, so -1 becomes 0xFFFFFFFF, which ValIntGet turns back into
    // -1.
    Write(cfKey, RegValue::Dword(static_cast<uint32_t>(ifVal)));
}

std::string T_RegWin::ValBinGetAsStr(const std::string& cfKey) {
    const auto value = Read("ValBinGetAsStr", RegKeyString::Parse(cfKey), cfKey);
    if (!value)
        return {};
    // Kinds AsText cannot render, such as MultiSz, give "".
    return AsText(*value).value_or(std::string());
}

std::string T_RegWin::ValBinGet(const std::string& cfKey) {
    const RegKeyString k = RegKeyString::Parse(cfKey);
    const auto value = Read("ValBinGet", k, cfKey);
    if (!value)
        return {};
    if (value->kind != RegKind::Binary)
        throw ERegistryException("Invalid data type for '" + k.valueName + "'");
    return value->data;
}

void T_RegWin::ValBinSet(const std::string& cfKey, const std::string& bytes) { Write(cfKey, RegValue::Binary(bytes)); }

std::string T_RegWin::ValMultiStrGet(const std::string& cfKey, uint32_t ifBuf) {
    const auto value = Read("ValMultiStrGet", RegKeyString::Parse(cfKey), cfKey);
    // ifBuf is a byte limit. A MultiSz whose byte size exceeds it reads as "", as does any other
    // kind or a missing value.
    if (!value || value->kind != RegKind::MultiSz || regtext::MultiSzByteSize(value->lines) > ifBuf)
        return {};
    return text::JoinLines(value->lines);
}

void T_RegWin::ValMultiStrSet(const std::string& cfKey, const std::string& cfVal) {
    Write(cfKey, RegValue::MultiSz(text::SplitLines(cfVal)));
}

bool T_RegWin::Exists(const std::string& cfKey) {
    const RegKeyString k = RegKeyString::Parse(cfKey);
    if (!k.hasRoot)
        return false;
    std::error_code ec;
    if (!platform::RegKeyExists_sys(k.root, k.keyPath, ec))
        return false;
    // For a key string that names a key, the key's existence decides. Otherwise the value must
    // also be readable.
    return k.namesKey || Read("Exists", k, cfKey).has_value();
}

bool T_RegWin::Del(const std::string& cfKey) {
    const RegKeyString k = RegKeyString::Parse(cfKey);
    if (!k.hasRoot) {
        WriteLog("Error: T_RegWin.Del: Нет корневого ключа: " + cfKey);
        return false;
    }
    // Deleting a whole hive or one of its top keys (SOFTWARE, SYSTEM) would
    // take the machine's settings with it.
    if (k.namesKey && k.depth <= 1) {
        WriteLog("Error: T_RegWin.Del: Удаление ключа верхнего уровня запрещено: " + cfKey);
        return false;
    }
    std::error_code ec;
    const bool ok = k.namesKey ? platform::RegDeleteKeyTree_sys(k.root, k.keyPath, ec)
                               : platform::RegDeleteValue_sys(k.root, k.keyPath, k.valueName, ec);
    if (!ok)
        WriteLog("Error: T_RegWin.Del: " + cfKey + ": " + platform::OsErrorText(ec));
    return ok;
}

bool T_RegWin::ListKey(const std::string& cfKey, std::vector<std::string>& rfLst) { return List(true, cfKey, rfLst); }

bool T_RegWin::ListValName(const std::string& cfKey, std::vector<std::string>& rfLst) {
    return List(false, cfKey, rfLst);
}

std::string T_RegWin::ValGet(const std::string& cfKey) {
    const auto value = Read("ValGet", RegKeyString::Parse(cfKey), cfKey);
    if (!value)
        return "nil";
    // Gives "nil" for a missing value and for kinds AsText cannot render. ValSet reads that same
    // word as delete, so a missing value read and written back stays missing.
    return AsText(*value).value_or("nil");
}

void T_RegWin::ValSet(const std::string& cfKey, const std::string& cfVal, const std::string& cfType) {
    const RegKeyString k = RegKeyString::Parse(cfKey);
    // The key is created first, even when the value is then deleted.
    CreateKey(k, cfKey);
    if (cfVal == "nil") {
        DeleteValue(cfKey);
        return;
    }
    // Upper-casing makes the type match case-insensitive. An unknown type writes nothing and
    // reports nothing.
    const std::string type = text::UpperText(cfType);
    if (type == "REG_SZ")
        Write(cfKey, RegValue::Sz(cfVal));
    else if (type == "REG_EXPAND_SZ")
        Write(cfKey, RegValue::Sz(cfVal, RegKind::ExpandSz));
    else if (type == "REG_DWORD")
        Write(cfKey, RegValue::Dword(static_cast<uint32_t>(text::StrToInt(cfVal))));
    else if (type == "REG_BINARY")
        Write(cfKey, RegValue::Binary(regtext::TextToBin(cfVal)));
}
