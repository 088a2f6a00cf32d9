#pragma once
// Termination signals and the conversion run. The signals are process-wide,
// so this is one process-wide point: a run registers itself for as long as
// its steps go on, and a signal that arrives meanwhile cancels it, so that it
// ends through its final step (the source back, the services started again)
// instead of being cut off. The waits of an unattended start before its run
// (the delay, the wait for other programs) register alike: a signal ends the
// wait, and the program exits as refused, the run not begun. Otherwise the
// program ends as the signal asks.
#include "framework/platform/EventObject.h"

#include <atomic>
#include <chrono>

class TDBConvertor;

namespace runsignals {

// The handler for platform::TerminationSignalThread: True when a run took
// the signal (the first one cancels it, later ones are logged and ignored
// while the run ends).
bool Take(int sig);

// A run that a signal may cancel, from construction to destruction.
class RunScope {
public:
    explicit RunScope(TDBConvertor& run);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

// The waits before a run, from construction to destruction.
class WaitScope {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

    // Waits the time; False as soon as a termination signal has come.
    bool Sleep(std::chrono::milliseconds time);
    // The signal that ended the waits; 0 while none has.
    int Signal() const { return signal_; }

private:
    friend bool Take(int sig);
    platform::EventObject ended_{true};
    std::atomic<int> signal_{0};
};

} // namespace runsignals
