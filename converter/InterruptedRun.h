#pragma once
// Completes a conversion run that ended without its final step (the program
// was killed, crashed or lost its power), from the journal the run left
// (RunJournal). The start of the program does it before anything else.
//
// The machine is put as the final step would have left it:
//   - the gbak pair of the dead run is ended if it still runs: only the
//     processes of its process group that are gbak and started with it;
//   - when the final step had put the new database in place after all its
//     checks, that stays: the servers finish swapping their ports, the source
//     goes to its time-stamped name;
//   - otherwise the source goes back under its name, the new database (made
//     or half made) is kept under the "_bad" name, a new server that the
//     conversion installed is stopped and disabled (one that was there
//     before goes back to its port and its state);
//   - the services the run stopped are started again.
// Nothing that could be the only good copy of the database is deleted: only
// the copy examined by gfix, once the source is back or kept. A file that is
// in the way keeps a time-stamped name. Each action is logged, then a
// summary. The journal goes once the database is under its name; otherwise
// it stays for the next start to try again.
#include "converter/RunJournal.h"

#include <string>

class InterruptedRun {
public:
    InterruptedRun(RunJournalData data, std::string journalFile);

    // Does the above; True when the database is under its name afterwards.
    bool Complete();
    // The report of Complete, as the log has it.
    const std::string& Summary() const { return summary_; }

    // At start: completes the program folder's journal when there is one
    // whose program is gone. The summary, or empty when there was nothing to
    // do. A journal that cannot be read is logged and kept.
    static std::string CompleteAtStart(const std::string& journalFile = RunJournal::DefaultFile());

private:
    // The program that wrote the journal still runs (pid and start time).
    bool OwnerAlive() const;
    void EndGbakPair();
    bool NewInPlace() const;
    void FinishPlacing();
    void PutSourceBack();
    // The new server of a conversion put back: disabled when the run installed it.
    void SettleNewServer();
    void StartServices();
    // Renames without replacing; the text logged and added to the summary.
    bool Move(const std::string& from, const std::string& to);
    // A free name for a file that is in the way: the name itself when free,
    // else the time-stamped one.
    static std::string FreeName(const std::string& file);
    void Line(const std::string& text) { lines_ += text + "\r\n"; }

    RunJournalData data_;
    std::string journalFile_;
    std::string lines_;
    bool servicesStarted_ = true;
    std::string summary_;
};
