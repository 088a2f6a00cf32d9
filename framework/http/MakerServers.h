#pragma once
// The maker's download server: its host and scheme are settings
// (THttpSettings), the paths below are fixed. Every file there may have a
// checksum companion, the file's address followed by kCrcSuffix, whose body
// is the file's CRC-32 as an unsigned decimal number.
#include <string>

namespace maker {

inline constexpr const char* kDownloads = "/download/";
inline constexpr const char* kFirebirdDownloads = "/download/firebird/";
inline constexpr const char* kCrcSuffix = "_crc";
// The checksum of a file under kDownloads that has no companion.
inline constexpr const char* kCrcService = "/service/get_crc.php?filename=";

// scheme://host of the download server, followed by the path.
std::string DownloadUrl(const std::string& path);

} // namespace maker
