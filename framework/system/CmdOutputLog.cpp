/*
 * Reads a set of command output pipes on one thread. The constructor opens each stream's log file
 * and starts Loop, which polls every unfinished pipe together with an eventfd used to stop it and
 * hands each chunk to Take. Take writes the chunk to the log file and, under the mutex, updates
 * the byte count, the kept tail and the text from the marker on. The query methods read those
 * under the same mutex, and WaitEnd waits on the condition variable signalled as each stream ends.
 */
#include "framework/system/CmdOutputLog.h"

#include "framework/platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CmdOutputLog::CmdOutputLog(std::vector<platform::UniqueFd> streams, std::vector<std::string> logFiles,
                           std::string marker)
    : marker_(std::move(marker)), stop_(::eventfd(0, EFD_CLOEXEC)) {
    for (size_t i = 0; i < streams.size(); ++i) {
        Stream s;
        s.in = std::move(streams[i]);
        // Streams beyond the end of logFiles get no log file and are kept in memory only.
        s.logFile = i < logFiles.size() ? logFiles[i] : std::string();
        if (!s.logFile.empty()) {
            // Made new here: a link planted at the name is never written through.
            std::error_code ec;
            s.log = platform::OpenFd(s.logFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND, 0644, ec);
            // An existing file or link at the name makes the open fail. The reason is kept, and
            // the stream is then memory only.
            if (!s.log)
                s.logError = platform::OsErrorText(ec);
        }
        // A stream given as an empty descriptor counts as ended from the start. With no open
        // streams, Loop returns at once and WaitEnd returns true.
        s.ended = !s.in;
        streams_.push_back(std::move(s));
    }
    thread_ = std::thread([this] { Loop(); });
}

CmdOutputLog::~CmdOutputLog() {
    const uint64_t one = 1;
    // Writing to the eventfd makes it readable, which ends Loop's poll; the write is retried on
    // EINTR.
    while (::write(stop_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
}

void CmdOutputLog::Take(Stream& s, const char* data, size_t n) {
    // Once a write has failed, later chunks are no longer written to the log, though they are
    // still counted and kept.
    if (s.log && s.logError.empty()) {
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(s.log.get(), data + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            // A write of zero bytes is reported as a full device.
            if (w <= 0) {
                const std::lock_guard lock(mutex_);
                s.logError = platform::OsErrorText(w < 0 ? platform::Errno()
                                                          : std::make_error_code(std::errc::no_space_on_device));
                break;
            }
            done += static_cast<size_t>(w);
        }
    }
    const std::lock_guard lock(mutex_);
    s.received += static_cast<int64_t>(n);
    const size_t before = s.kept.size();
    s.kept.append(data, n);
    if (!marker_.empty()) {
        if (!s.fromMarker.empty()) {
            // Once the marker is found, later bytes are appended only until fromMarker reaches
            // kKeptBytes.
            s.fromMarker.append(data, std::min(n, kKeptBytes - std::min(kKeptBytes, s.fromMarker.size())));
        } else {
            // The marker may begin in what came before this piece.
            const size_t from = before >= marker_.size() ? before - marker_.size() + 1 : 0;
            if (const size_t at = s.kept.find(marker_, from); at != std::string::npos)
                s.fromMarker = s.kept.substr(at, kKeptBytes);
        }
    }
    // Trimmed only after the search, so the search saw the whole previous tail.
    if (s.kept.size() > kKeptBytes)
        s.kept.erase(0, s.kept.size() - kKeptBytes);
}

void CmdOutputLog::Loop() {
    char buf[16384];
    for (;;) {
        // The set is rebuilt on each pass so that ended streams drop out; slot 0 is the stop
        // eventfd.
        std::vector<pollfd> fds{{stop_.get(), POLLIN, 0}};
        std::vector<Stream*> open;
        for (Stream& s : streams_)
            if (!s.ended) {
                fds.push_back({s.in.get(), POLLIN, 0});
                open.push_back(&s);
            }
        if (open.empty())
            return;
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stop is checked before any pending data, which is then left unread.
        if ((fds[0].revents & POLLIN) != 0)
            return;
        for (size_t i = 0; i < open.size(); ++i) {
            // revents also reports hang-up and errors; the read then returns 0 or fails, which
            // ends the stream.
            if (fds[i + 1].revents == 0)
                continue;
            Stream& s = *open[i];
            const ssize_t n = ::read(s.in.get(), buf, sizeof buf);
            if (n > 0) {
                Take(s, buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                {
                    const std::lock_guard lock(mutex_);
                    s.ended = true;
                    s.in.reset();
                }
                endedCv_.notify_all();
            }
        }
    }
}

int64_t CmdOutputLog::Received(size_t stream) const {
    const std::lock_guard lock(mutex_);
    // An out-of-range index gives 0, as the other queries give empty text.
    return stream < streams_.size() ? streams_[stream].received : 0;
}

std::string CmdOutputLog::Text(size_t stream) const {
    const std::lock_guard lock(mutex_);
    return stream < streams_.size() ? streams_[stream].kept : std::string();
}

std::string CmdOutputLog::FromMarker(size_t stream) const {
    const std::lock_guard lock(mutex_);
    return stream < streams_.size() ? streams_[stream].fromMarker : std::string();
}

std::string CmdOutputLog::LogError(size_t stream) const {
    const std::lock_guard lock(mutex_);
    return stream < streams_.size() ? streams_[stream].logError : std::string();
}

bool CmdOutputLog::WaitEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return endedCv_.wait_for(lock, timeout, [this] {
        return std::all_of(streams_.begin(), streams_.end(), [](const Stream& s) { return s.ended; });
    });
}
