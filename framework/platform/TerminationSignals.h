#pragma once
// The requests to end the program: SIGTERM (a shutdown, a plain kill), SIGINT
// (Ctrl+C) and SIGHUP (the terminal went away).
//
// They are blocked in the main thread before any other thread exists, so
// every later thread inherits the mask, the Firebird client's among them: the
// client's own handlers, which would cut our attachments, never run. One
// thread of ours takes them from a signalfd and hands them to the program's
// handler, which decides: a run in progress is cancelled and ends through its
// final step. A signal the handler does not take ends the process as it would
// have without any of this. Started children get the default mask back
// (Spawn resets it).
#include "framework/platform/UniqueFd.h"

#include <functional>
#include <string>
#include <thread>

namespace platform {

// Blocks the three signals in the calling thread. Call first thing in main.
void BlockTerminationSignals();
// Undoes it for the calling thread (when no signal thread can take them).
void UnblockTerminationSignals();

// "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
std::string SignalName(int sig);

class TerminationSignalThread {
public:
    // The handler runs on the signal thread; True: taken, the process goes on.
    using Handler = std::function<bool(int sig)>;

    // The signals must be blocked already (BlockTerminationSignals); throws
    // std::system_error when the signalfd or the thread cannot be made.
    explicit TerminationSignalThread(Handler handler);
    ~TerminationSignalThread(); // stops and joins the thread
    TerminationSignalThread(const TerminationSignalThread&) = delete;
    TerminationSignalThread& operator=(const TerminationSignalThread&) = delete;

private:
    void Loop();

    Handler handler_;
    UniqueFd signalFd_;
    UniqueFd stopFd_;
    std::thread thread_;
};

// Ends the process with the signal's default action (the exit status a
// parent sees is "killed by sig"), whatever thread calls it.
[[noreturn]] void EndBySignal(int sig);

} // namespace platform
