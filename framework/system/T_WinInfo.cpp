/*
 * Answers system facts about the current process and machine: admin rights, its command line,
 * memory, free disk space and a local IPv4 address; the disk and address readers fall back to 0 or
 * empty text.
 */
#include "framework/system/T_WinInfo.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/Process.h"
#include "framework/platform/SystemInfo.h"

#include <algorithm>

bool T_WinInfo::IsMsAdmin() { return platform::IsAdministrator_sys(); }

std::string T_WinInfo::GetCurCmd() { return platform::ProcessCommandLine(); }

// Bytes to MiB, truncated: 8589934592 gives 8192.
int T_WinInfo::GetMemSize() { return static_cast<int>(platform::PhysicalMemoryBytes_sys() / 1048576); }

int64_t T_WinInfo::GetDriveInfoFreeBytes(const std::string& Drive) {
    std::error_code ec;
    const int64_t free = platform::FreeBytes(Drive, ec);
    return ec ? 0 : free;
}

std::string T_WinInfo::GetLocalIPv4() { return FirstIPv4(GetLocalIPList()); }

std::string T_WinInfo::FirstIPv4(const std::string& cfList) {
    size_t from = 0;
    while (from <= cfList.size()) {
        size_t end = cfList.find(',', from);
        if (end == std::string::npos)
            end = cfList.size();
        const std::string item = cfList.substr(from, end - from);
        // The first comma-separated item with exactly three dots wins; an empty list yields empty
        // text.
        if (std::count(item.begin(), item.end(), '.') == 3)
            return item;
        from = end + 1;
    }
    return {};
}
