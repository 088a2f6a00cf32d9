/*
 * Times the stages of a query helper call against a replaceable clock and writes the slow-query
 * report. The switch is read once per TQueryStages, so switching it during a call changes nothing
 * for that call.
 */
#include "framework/db/SlowQueryReport.h"

#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/platform/Process.h"

#include <mutex>
#include <random>

std::atomic<bool> SlowQueryReport{false};

namespace {

std::mutex g_clockMutex;
std::function<TQueryStages::Clock::time_point()> g_clock;

TQueryStages::Clock::time_point Now() {
    std::lock_guard lock(g_clockMutex);
    // Reading the clock under the mutex keeps SetClock on another thread from replacing it
    // mid-call.
    return g_clock ? g_clock() : TQueryStages::Clock::now();
}

// A random number from 100 to 998, appended to the function name, ties the report's two log lines
// together.
int ReportNumber() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(100, 998)(engine);
}

} // namespace

void TQueryStages::SetClock(std::function<Clock::time_point()> clock) {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

TQueryStages::TQueryStages() : on_(SlowQueryReport.load()) {
    if (on_)
        last_ = Now();
}

void TQueryStages::Mark(const char* stage) {
    if (!on_)
        return;
    const Clock::time_point now = Now();
    // Each stage is truncated to whole milliseconds, and the total is the sum of those truncated
    // stages.
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
    last_ = now;
    total_ += ms;
    stages_ += std::string(stage) + ":" + std::to_string(ms) + "; ";
}

void TQueryStages::Report(const char* function, const std::string& sql,
                          const std::vector<std::string>& paramNames) const {
    // Strictly above the threshold: a total of exactly 5000 ms is not reported.
    if (!on_ || total_ <= kSlowQueryThreshold.count())
        return;
    const std::string call = std::string(function) + std::to_string(ReportNumber());
    const std::string total = std::to_string(total_) + "ms";
    std::string params;
    for (const std::string& name : paramNames)
        params += name + "; ";
    WriteLog("ЗАВИСАНИЕ ЗАПРОСА " + platform::ProcessCommandLine() + " " + GetFileVersion() + "\r\n" + call + ": " +
                 total + "; " + stages_ + "\r\n" + sql + "\r\n[" + params + "]\r\n" + GetCallStackText() + "\r\n\r\n",
             "Hangup");
    WriteLog("(!) HangupQuery " + call + ": " + total);
}
