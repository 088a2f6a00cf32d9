#include "converter/run/KeptFile.h"

#include "converter/role/TParam.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/T_FileName.h"

namespace keptfile {

namespace {

// Far more than one second's runs: a folder that has them all is not ours to fill.
constexpr int kMaxCounter = 100;

} // namespace

std::string Name(const std::string& file, const std::string& stamp, int n) {
    return TParam::RoleFile(file, n <= 1 ? stamp : stamp + "_" + std::to_string(n));
}

std::string Move(const std::string& from, const std::string& basis, std::error_code& ec,
                 const std::function<bool(const std::string& name)>& before) {
    const std::string stamp = T_FileName::BackupStamp();
    ec.clear();
    // Windows refuses to move a file a server holds open; Firebird's flock says the same here.
    if (platform::FileHeldByOther(from)) {
        ec = std::make_error_code(std::errc::device_or_resource_busy);
        return {};
    }
    for (int n = 1; n <= kMaxCounter; ++n) {
        const std::string name = Name(basis, stamp, n);
        if (platform::NameExists(name))
            continue;
        if (before && !before(name))
            return {};
        if (platform::MoveFileNoReplace(from, name, ec))
            return name;
        if (ec != std::errc::file_exists)
            return {};
    }
    ec = std::make_error_code(std::errc::file_exists);
    return {};
}

std::string Reason(const std::error_code& ec) {
    if (ec == std::errc::device_or_resource_busy)
        return "файл открыт другой программой";
    return platform::SystemErrorText(ec);
}

} // namespace keptfile
