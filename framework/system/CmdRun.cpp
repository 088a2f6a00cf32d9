#include "framework/system/CmdRun.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/Processes.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>

CmdRun::CmdRun(platform::ChildProcess child, platform::UniqueFd statusPipe, size_t commandCount,
               platform::UniqueFd lifeLine, std::vector<platform::UniqueFd> outputs)
    : child_(std::move(child)), statusPipe_(std::move(statusPipe)), lifeLine_(std::move(lifeLine)),
      outputs_(std::move(outputs)), statuses_(commandCount) {}

bool CmdRun::Running() { return child_ && child_.Running(); }

int CmdRun::Wait(const std::function<void()>& between) {
    if (!between)
        return child_.Wait();
    while (!child_.WaitFor(std::chrono::milliseconds(10)))
        between();
    return child_.ExitStatus().value_or(-1);
}

bool CmdRun::WaitFor(std::chrono::milliseconds timeout) { return child_.WaitFor(timeout); }

int CmdRun::CountInGroup(const std::string& exeName) const {
    if (!child_)
        return 0;
    try {
        int count = 0;
        // The group id is the shell's pid, which stays ours until the handle reaps it.
        for (const platform::ProcessEntry& p : platform::ListProcesses())
            if (p.pgid == child_.pid() && platform::SameExeName(p.exe, exeName))
                ++count;
        return count;
    } catch (const std::exception& e) {
        WriteLog("Error: CmdRun.CountInGroup: " + exeName + ": " + e.what());
        return -1;
    }
}

std::vector<std::optional<int>> CmdRun::CommandStatuses() {
    if (child_ && child_.ExitStatus())
        ReadStatuses();
    return statuses_;
}

// The shell has ended, so every record it will ever write is in the pipe (the
// tools themselves never get fd 3). Read without blocking: a stray holder of
// the write end must not stall us.
void CmdRun::ReadStatuses() {
    if (!statusPipe_)
        return;
    ::fcntl(statusPipe_.get(), F_SETFL, O_NONBLOCK);
    std::string records;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(statusPipe_.get(), buf, sizeof buf);
        if (n > 0) {
            records.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    statusPipe_.reset();
    size_t from = 0;
    while (from < records.size()) {
        size_t end = records.find('\n', from);
        if (end == std::string::npos)
            end = records.size();
        unsigned long number = 0;
        int status = 0;
        if (std::sscanf(records.substr(from, end - from).c_str(), "%lu %d", &number, &status) == 2 && number >= 1 &&
            number <= statuses_.size())
            statuses_[number - 1] = status;
        from = end + 1;
    }
}
