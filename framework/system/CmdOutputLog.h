#pragma once
// The streams that a command file's tools send to the program
// (CmdCommand::ErrorsToProgram / OutputToProgram): a thread of its own copies
// each stream into its log file as it comes and keeps the stream's last part
// in memory. So what a tool said last is known even when its log could not
// be written (the log on a disk that the tool itself has filled).
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CmdOutputLog {
public:
    // How much of a stream's end is kept in memory.
    static constexpr size_t kKeptBytes = 256 * 1024;

    // streams from CmdRun::TakeOutputs, each with the log file it goes to
    // (created anew, never through a link or over a file that is there:
    // then memory only; empty: memory only). marker: a text whose first
    // appearance in a stream, and everything after it, is kept whatever
    // follows (a tool's first error line, however long its talk goes on).
    CmdOutputLog(std::vector<platform::UniqueFd> streams, std::vector<std::string> logFiles,
                 std::string marker = "");
    // Stops reading (what has not been read is lost) and joins the thread.
    ~CmdOutputLog();
    CmdOutputLog(const CmdOutputLog&) = delete;
    CmdOutputLog& operator=(const CmdOutputLog&) = delete;

    // Bytes received of the stream so far.
    int64_t Received(size_t stream) const;
    // The kept end of the stream.
    std::string Text(size_t stream) const;
    // The stream from the marker's first appearance on (kKeptBytes at most);
    // empty while the marker has not come.
    std::string FromMarker(size_t stream) const;
    // Why the log file could not be written, once it could not; empty else.
    std::string LogError(size_t stream) const;
    // True once every stream has ended (its tools have ended); waits at most timeout.
    bool WaitEnd(std::chrono::milliseconds timeout);

private:
    struct Stream {
        platform::UniqueFd in;
        platform::UniqueFd log;
        std::string logFile;
        int64_t received = 0;
        std::string kept;
        std::string fromMarker;
        std::string logError;
        bool ended = false;
    };
    void Loop();
    void Take(Stream& s, const char* data, size_t n);

    std::string marker_;
    std::vector<Stream> streams_;
    platform::UniqueFd stop_;
    mutable std::mutex mutex_;
    std::condition_variable endedCv_; // a stream has ended
    std::thread thread_;
};
