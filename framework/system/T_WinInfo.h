#pragma once
// Questions about the machine: administrator rights, the command line, memory,
// free disk space, the Windows folders and product name (from the emulated
// registry), and a local IPv4 address.
#include <cstdint>
#include <string>

class T_WinInfo {
public:
    T_WinInfo() = delete;

    // Root, or CAP_KILL together with CAP_SYS_PTRACE (see IsAdministrator_sys).
    static bool IsMsAdmin();
    // The arguments joined by blanks, executable first (platform::ProcessCommandLine).
    static std::string GetCurCmd();
    // Physical memory in MiB, rounded down.
    static int GetMemSize();
    // Bytes free for the calling user on the file system holding Drive (a
    // folder or file); 0 when the path does not exist.
    static int64_t GetDriveInfoFreeBytes(const std::string& Drive);

    // From the registry; defined with the registry.
    static std::string GetSystemRoot();
    static std::string GetProgramFiles();
    static std::string GetProgramW6432Dir();
    static bool IsWindows64();
    static std::string GetNameOS();

    // The first address with exactly three dots in the machine's address list.
    static std::string GetLocalIPv4();
    // The same rule over a given comma-separated list.
    static std::string FirstIPv4(const std::string& cfList);
};
