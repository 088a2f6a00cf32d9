#include "framework/platform/Writeback.h"

#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"

#include <fcntl.h>

namespace platform {

bool StartWriteback(const std::string& path, std::error_code& ec) {
    const UniqueFd fd = OpenFd(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, ec);
    if (!fd)
        return false;
    // The whole file as it stands (length 0: to its end).
    if (::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE) != 0) {
        ec = Errno();
        return false;
    }
    ec.clear();
    return true;
}

GrowingFileWriteback::GrowingFileWriteback(std::string path, std::chrono::milliseconds interval)
    : path_(std::move(path)), interval_(interval), thread_([this] { Loop(); }) {}

GrowingFileWriteback::~GrowingFileWriteback() {
    stop_.Set();
    thread_.join();
}

void GrowingFileWriteback::Loop() {
    while (!stop_.Wait(static_cast<uint32_t>(interval_.count()))) {
        std::error_code ec; // a missing file or a refusal only loses the head start
        StartWriteback(path_, ec);
    }
}

} // namespace platform
