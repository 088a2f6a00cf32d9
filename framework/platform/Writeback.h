#pragma once
// Starting the write-back of a file's pages early, so that the fsync that
// later makes the file durable finds little left to write. Only a head start:
// durability still comes from SyncFile.
#include "framework/platform/EventObject.h"

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

// Starts writing what the file holds now back to disk and returns without
// waiting for it. The file is never created, a link at path never followed.
bool StartWriteback(const std::string& path, std::error_code& ec);

// While it lives, starts the write-back of a file that another process is
// writing (a database being restored) once every interval; a file that is not
// there yet is looked for at the next one. Stops and joins on destruction.
class GrowingFileWriteback {
public:
    GrowingFileWriteback(std::string path, std::chrono::milliseconds interval);
    ~GrowingFileWriteback();
    GrowingFileWriteback(const GrowingFileWriteback&) = delete;
    GrowingFileWriteback& operator=(const GrowingFileWriteback&) = delete;

private:
    void Loop();

    const std::string path_;
    const std::chrono::milliseconds interval_;
    EventObject stop_{true};
    std::thread thread_;
};

} // namespace platform
