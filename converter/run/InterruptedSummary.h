#pragma once
// The summary of a start that met an interrupted run: how the start ended
// (completed, to be continued, or left to the administrator), the lines of
// what it did, and the alarm of a database that does not work.
#include "converter/run/RunJournal.h"

#include <string>

namespace interrupted {

// The head of the log lines of a start that completes an interrupted run.
inline constexpr const char* kLogHead = "InterruptedRun.Complete: ";

// How a start ended with the journal it found.
enum class Outcome {
    kNone,      // no journal, or its program still runs
    kCompleted, // the run is completed and its journal gone
    kNotYet,    // the journal stays: the next start goes on with it
    kByHand,    // the journal is set aside: what is left is done by hand
};

struct Completion {
    Outcome outcome = Outcome::kNone;
    // The summary's first lines, up to the one that tells the outcome.
    std::string headline;
    // As logged; empty for kNone.
    std::string summary;
};

// head: the lines up to the one that tells the outcome (CR LF after each);
// the alarm of a database that does not work goes before them. rest: the
// lines after it.
Completion Summary(Outcome outcome, bool works, const std::string& head, const std::string& rest);

// "Прерванная операция "<operation>" от <started>", each part only when known.
std::string RunName(const RunJournalRun& r);
// The line that tells a run not yet completed and that the next start goes on.
std::string NotYetLine(const RunJournalRun& r);

} // namespace interrupted
