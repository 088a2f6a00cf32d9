#pragma once
// Whether the running Windows counts as old (before Windows 10), which the
// skin of the message windows follows. Windows 8.1 and later report 6.2 to
// the program, so the real version comes from the registry key
// HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion". The decisions are pure
// functions of the reported version and that key's values; the machine's
// answer is worked out once per run.
#include "framework/platform/OsVersion.h"

#include <cstdint>
#include <optional>
#include <string>

// The values of the key that the decision reads; a missing value is empty.
struct TWinNtCurrentVersion {
    std::optional<uint32_t> CurrentMajorVersionNumber; // DWORD
    std::optional<std::string> CurrentVersion;         // "6.3"
    std::string ProductName;                           // "Windows 10 Pro"
};

// The real major version: for a reported 6.2 or 10, CurrentMajorVersionNumber
// when present, else the number before the first "." of CurrentVersion (the
// reported "major.minor" when missing; 2 when it is no number); any other
// reported version is itself.
int RealWinMajorVersion(const platform::OsVersion& reported, const TWinNtCurrentVersion& values);
bool OldWindows(const platform::OsVersion& reported, const TWinNtCurrentVersion& values);

// The machine's key as it is now.
TWinNtCurrentVersion ReadWinNtCurrentVersion();

int GetRealWinMajorVersion();
// Computed on the first call, then the same answer for the rest of the run.
bool IsOldWindows();
