#pragma once
// Starting a service until it runs: the one loop of the run's final step,
// the recovery, the roles and the Firebird window. Each attempt asks the
// service manager to start the service and waits while its state is on its
// way; another attempt follows only while the answer may change
// (T_Service::Refusal: srWorthWaiting, or a start still under way). A start
// refused for good, a service gone from the list, and one that took the start
// and then ended by itself end the attempts at once: no waiting changes them.
// The result says in the program's words why the service does not run (the
// name of the service on one line); the system's own text goes to the log.
#include "framework/system/TServiceRec.h"

#include <chrono>
#include <functional>
#include <string>

namespace servicestart {

enum class Outcome {
    kRunning,
    kGone,       // not in the service list (removed or renamed)
    kRefused,    // refused for good: disabled, paused, its program missing, no right, ...
    kEnded,      // took the start, then ended by itself
    kNotRunning, // the attempts ran out before it reached the running state
};

struct Options {
    // Start requests at most; the first is made whatever the number.
    int attempts = 3;
    // How long each attempt waits while the service is on its way (a start
    // or a stop pending), in seconds.
    int pollSeconds = 10;
    // The pause after attempt n (from 1) before the next one.
    std::function<std::chrono::milliseconds(int attempt)> pauseAfter = [](int) {
        return std::chrono::milliseconds(1000);
    };
    // Makes a pause; empty: a real sleep (tests give one that does not wait).
    std::function<void(std::chrono::milliseconds)> pause;
    // The caller in the log lines: "Info: <logHead>: ...".
    std::string logHead = "ServiceStart";
    // The line logged before attempt n (from 1); empty: none. By default
    // "Info: <logHead>: Запуск службы <name>", then " попытка <n>" from the second.
    std::function<std::string(int attempt)> attemptLine;
    // The service as the texts name it (its display name, say); empty: its name.
    std::string shown;
    // Its program, for the words of a missing one; empty: from its command line.
    std::string program;
    // The words for a disabled service; empty: the general ones.
    std::string disabledText;
};

struct Result {
    // The service's last reading; its Error and ErrorCode are those of the
    // last request the manager refused (empty and 0: none was).
    TServiceRec rec;
    Outcome outcome = Outcome::kNotRunning;
    // Why it does not run, in the program's words; empty when it runs.
    std::string why;

    bool Running() const { return outcome == Outcome::kRunning; }
    // No further attempt can start it: gone, or refused for good.
    bool Refused() const { return outcome == Outcome::kGone || outcome == Outcome::kRefused; }
};

Result StartUntilRunning(const std::string& name, const Options& options = {});

// Why a service read now does not run: gone from the list, or its state.
// Empty when it runs.
std::string NotRunningText(const TServiceRec& now, const std::string& shown);

} // namespace servicestart
