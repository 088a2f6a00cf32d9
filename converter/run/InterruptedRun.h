#pragma once
// Completes a conversion run that ended without its final step (the program
// was killed, crashed or lost its power), from the journal the run left
// (RunJournal). The start of the program does it before anything else.
//
// The machine is put as the final step would have left it:
//   - the gbak pair of the dead run is ended if it still runs: only the
//     processes of its process group that are gbak and started with it;
//   - when the final step had put the new database in place after all its
//     checks (the very file it recorded is there), that stays: the servers
//     finish swapping their ports, the source goes to its time-stamped name;
//   - otherwise the source goes back under its name, the new database (made
//     or half made) is kept under the "_bad" name, a new server that the
//     conversion installed is stopped and disabled, marked as disabled by a
//     failed run (one that was there before goes back to its port and its
//     state, disabled again when the run had enabled it), and a swap of the
//     servers begun after the placing is undone;
//   - the services the run stopped are started again (a stop still under
//     way is waited out first).
// Nothing that could be the only good copy of the database is deleted: only
// the copy examined by gfix, once the source is back or kept. A file that is
// in the way keeps a time-stamped name. Each action is logged, then a
// summary. The journal goes once the database is under its name and the
// services it stopped run; otherwise it stays for the next start to try
// again. A journal that cannot be read, or whose database files are gone
// (moved or removed by hand), is set aside under a time-stamped name, and
// the summary says what it still tells and what is left to do by hand:
// nothing is renamed on a guess.
#include "converter/run/RunJournal.h"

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
    // do.
    static std::string CompleteAtStart(const std::string& journalFile = RunJournal::DefaultFile());

private:
    // A journal whose run cannot be completed (it cannot be read, whole is
    // False then, with what could still be found in it; or its files are
    // gone) is kept under a time-stamped name: its summary.
    static std::string SetAside(const std::string& journalFile, const RunJournalData& found, const std::string& why,
                                bool whole);
    // Why the run cannot be completed, at this start or any later one;
    // empty when it can (or may, later).
    std::string FilesGone() const;
    // The program that wrote the journal still runs (boot, pid and start time).
    bool OwnerAlive() const;
    void EndGbakPair();
    bool NewInPlace() const;
    void FinishPlacing();
    void PutSourceBack();
    // A file under the "_bad" name is this run's new database.
    bool MadeTheBadName() const;
    // The new server of a conversion put back: disabled when the run installed it.
    void SettleNewServer();
    // The source's server after a swap that may have begun.
    void PutOldServerBack();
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
    std::string servicesOwed_; // the services that exist and do not run
    std::string summary_;
};
