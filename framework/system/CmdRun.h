#pragma once
// A started command file: the sh process leads a process group of its own,
// and this handle owns it. Dropping the handle kills what is left of the group
// and reaps it; a run that must outlive a scope is moved, not detached.
#include "framework/platform/Spawn.h"
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CmdRun {
public:
    CmdRun() = default; // nothing started
    // lifeLine: the write end of the pipe whose end ends the run's group.
    CmdRun(platform::ChildProcess child, platform::UniqueFd statusPipe, size_t commandCount,
           platform::UniqueFd lifeLine = {}, std::vector<platform::UniqueFd> outputs = {});

    explicit operator bool() const { return static_cast<bool>(child_); }
    int pid() const { return child_.pid(); }

    bool Running();
    // Waits for the end; between steps of 10 ms `between` runs (a window's
    // message pump), when given. The shell's exit status.
    int Wait(const std::function<void()>& between = {});
    // True once ended; waits at most timeout.
    bool WaitFor(std::chrono::milliseconds timeout);
    // SIGKILL to every process of the run's group.
    void KillGroup() { child_.Kill(); }
    // The running processes of the run's group whose executable has this name
    // (file name, a final ".exe" and Latin letter case ignored): the tools of
    // this command file only, never those of other programs. -1 when the
    // processes cannot be listed.
    int CountInGroup(const std::string& exeName) const;

    // The shell's exit status (128 + signal when killed); none while running.
    std::optional<int> ExitStatus() const { return child_.ExitStatus(); }
    // One per command in the order of the file (pipes included), once the run
    // has ended; none for a command that did not finish.
    std::vector<std::optional<int>> CommandStatuses();
    // The read ends of the pipes of the commands whose output goes to the
    // program, in the order of the file (CmdScript::CaptureCount); handed out
    // once. A stream ends when its command has ended.
    std::vector<platform::UniqueFd> TakeOutputs() { return std::move(outputs_); }

private:
    void ReadStatuses();

    platform::ChildProcess child_;
    platform::UniqueFd statusPipe_;
    // Held for the run's life; when the program ends, however it ends, the
    // kernel closes it and the command file's group ends too.
    platform::UniqueFd lifeLine_;
    std::vector<platform::UniqueFd> outputs_;
    std::vector<std::optional<int>> statuses_;
};
