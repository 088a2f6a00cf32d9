#pragma once
// The maker's servers: the download server's host and scheme and the
// portal's address are settings (THttpSettings), the paths below are fixed.
// Every file of the download server may have a checksum companion, the
// file's address followed by kCrcSuffix, whose body is the file's CRC-32 as
// an unsigned decimal number.
#include <string>

namespace maker {

inline constexpr const char* kDownloads = "/download/";
inline constexpr const char* kFirebirdDownloads = "/download/firebird/";
inline constexpr const char* kCrcSuffix = "_crc";
// The checksum of a file under kDownloads that has no companion.
inline constexpr const char* kCrcService = "/service/get_crc.php?filename=";

// The update service, under a base URL its callers name; each path is
// followed by the program file's name, encoded.
inline constexpr const char* kUpdateVersion = "/GetVersion?Prog=";
inline constexpr const char* kUpdateHash = "/GetFileHash?File=";
inline constexpr const char* kUpdateFiles = "/ExeFiles/";

// The task service of the internal portal (THttpSettings::PortalUrl).
inline constexpr const char* kPortalTasks = "/services/add_task_agent_inactive.php";

// scheme://host of the download server, followed by the path.
std::string DownloadUrl(const std::string& path);

} // namespace maker
