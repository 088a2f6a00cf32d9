#pragma once
// The query helpers' slow-query report: GiveMeResultSet_ and FastSQLVal_ time
// the stages of a call and, when it took longer than the threshold, write it
// to the log "Hangup" and one line to the default log. It is off unless a
// program switches it on; this one never does.
//
// The report names the statement's parameters and gives its SQL text, but
// never the bound values: they may be passwords or other private data, and a
// log file is read by more people than the database.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The report's switch.
extern std::atomic<bool> SlowQueryReport;
// A call that took longer than this is reported.
inline constexpr std::chrono::milliseconds kSlowQueryThreshold{5000};

// The stages of one call, each "name:milliseconds; ". Times nothing while the
// report is off.
class TQueryStages {
public:
    using Clock = std::chrono::steady_clock;

    TQueryStages();
    // Ends the stage running since the last mark (or since construction).
    void Mark(const char* stage);
    long long TotalMs() const { return total_; }
    const std::string& Stages() const { return stages_; }
    // Writes the report when the call took longer than the threshold.
    void Report(const char* function, const std::string& sql, const std::vector<std::string>& paramNames) const;

    // Tests replace the clock; an empty function restores the steady clock.
    static void SetClock(std::function<Clock::time_point()> clock);

private:
    bool on_;
    Clock::time_point last_{};
    long long total_ = 0;
    std::string stages_;
};

// The parameter names of a prepared statement (TpFIBQuery or TpFIBDataSet).
template <typename Statement> std::vector<std::string> ParamNamesOf(const Statement& statement) {
    std::vector<std::string> names;
    for (int i = 0; i < statement.ParamCount(); ++i)
        names.push_back(statement.ParamName(i));
    return names;
}
