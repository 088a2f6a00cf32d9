// The machine's folders and product name as the registry holds them (the
// values a 32-bit program reads on 64-bit Windows; POSIX seeds them when the
// hive is made, see platform/posix/RegistrySeed_sys.cpp).
#include "framework/system/T_WinInfo.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/PathStyle.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_RegWin.h"

namespace {

const std::string kWindows = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
const std::string kWindowsNt = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";

// The string value; empty (and logged) when it is of another kind.
std::string Read(const char* op, const std::string& key) {
    try {
        return T_RegWin::ValStrGet(key);
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_WinInfo.") + op + ": " + e.what());
        return {};
    }
}

// The folder with a delimiter added, then made to end in exactly one: a lone
// delimiter when the value is missing.
std::string Folder(const char* op, const std::string& key) {
    return T_FileName::FolderSlejIns(Read(op, key) + platform::PathDelimiter(platform::NativePathStyle()));
}

} // namespace

std::string T_WinInfo::GetSystemRoot() {
    return T_FileName::FolderSlejIns(Read("GetSystemRoot", kWindowsNt + "SystemRoot"));
}

std::string T_WinInfo::GetProgramFiles() { return Folder("GetProgramFiles", kWindows + "ProgramFilesDir"); }

std::string T_WinInfo::GetProgramW6432Dir() { return Folder("GetProgramW6432Dir", kWindows + "ProgramW6432Dir"); }

bool T_WinInfo::IsWindows64() { return GetProgramFiles().find("(x86)") != std::string::npos; }

std::string T_WinInfo::GetNameOS() { return Read("GetNameOS", kWindowsNt + "ProductName"); }
