#pragma once
// The Windows version the system reports to this program (GetVersionEx):
// Windows 8.1 and later report 6.2 to a program whose manifest does not name
// them, so the real version is read from the registry (see FuncsSkin).
namespace platform {

enum class OsPlatform { Win32s, Windows9x, WindowsNT };

struct OsVersion {
    OsPlatform platform = OsPlatform::WindowsNT;
    int major = 0;
    int minor = 0;
};

// POSIX has no Windows version: the machine's registry holds the real one
// (HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion", seeded as a current
// Windows 10 holds it), and what the system would report is worked out from
// it by the rule above.
OsVersion ReportedOsVersion_sys();

} // namespace platform
