#pragma once
// Termination signals and the conversion run. The signals are process-wide,
// so this is one process-wide point: a run registers itself for as long as
// its steps go on, and a signal that arrives meanwhile cancels it, so that it
// ends through its final step (the source back, the services started again)
// instead of being cut off. Without a run the program ends as the signal asks.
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

} // namespace runsignals
