#pragma once
// The program's unattended path ("/RUN"): the start delay of the "timeout"
// parameter, the wait for the product's replication and update programs to
// end, then one conversion run.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class TParam;

namespace unattended {

// Exit codes of the program: 0 only after a run that finished without error.
// A second copy and the wait's time-out end the program with 1 on their own.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRunFailed = 2; // refused by the pre-checks, or failed

// The windows whose programs must have ended before a run.
const std::vector<std::string>& BlockingWindowTitles();

// The delay in seconds of a "timeout" text; none for an empty text, and none
// (logged) for one that is no whole number from 0 to 2147483.
std::chrono::seconds StartDelay(const std::string& cfTimeout);

struct Options {
    // The start delay; a real sleep when empty.
    std::function<void(std::chrono::milliseconds)> sleep;
    int waitFinishMs = 60000;
};

// The whole path; the program's exit code.
int Run(const TParam& param, const Options& options = {});

} // namespace unattended
