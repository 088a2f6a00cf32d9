#pragma once
// The program's unattended path ("/RUN"): the parameters' values checked,
// the start delay of the "timeout" parameter, the wait for the product's
// replication and update programs to end, then one conversion run. A value
// that cannot be read, or a termination signal during the waits, refuses the
// run before anything is touched.
#include <string>
#include <vector>

class TParam;

namespace unattended {

// Exit codes of the program: 0 only after a run that finished without error.
// A second copy and the wait's time-out end the program with 1 on their own.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRunFailed = 2; // refused (before or by the pre-checks), failed or cancelled

// The windows whose programs must have ended before a run.
const std::vector<std::string>& BlockingWindowTitles();

// Why the run cannot start with these parameters: each value that cannot be
// read, named with where it was given. Empty when all can.
std::string RefusalOfValues(const TParam& param);

struct Options {
    int waitFinishMs = 60000;
};

// The whole path; the program's exit code.
int Run(const TParam& param, const Options& options = {});

} // namespace unattended
