#pragma once
// The calling process and thread.
#include <string>

namespace platform {

// Full path of the running executable.
std::string ExecutablePath();
int CurrentProcessId();
long CurrentThreadId();

// The main thread is the one that called RecordMainThread (the framework's
// start-up does, first thing).
void RecordMainThread();
bool IsMainThread();

// "[main]" on the main thread, else "[<thread id>]": the tag of log lines.
std::string ThreadTag();

// Lowest scheduling priority for the calling thread (the log thread's).
void SetCurrentThreadLowestPriority();

// The highest scheduling the process may give the calling thread (the timer
// thread's "time critical"): real-time where permitted, else the lowest nice
// value allowed. What it got, as text for the log ("SCHED_FIFO 99", "nice -5").
std::string SetCurrentThreadTimeCriticalPriority();

// The process's command line as one text: the arguments joined by blanks,
// an empty one or one holding a blank or tab in double quotes.
std::string ProcessCommandLine();

// A debugger is attached to the process (it traces it).
bool DebuggerAttached();

} // namespace platform
