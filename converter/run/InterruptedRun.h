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
//     finish swapping their ports, the source goes to a free time-stamped
//     name;
//   - otherwise the source goes back under its name, the new database (made
//     or half made) is kept under the "_bad" name, and the servers go back
//     to how the run found them;
//   - the services the run stopped are started again (a stop still under
//     way is waited out first): the product's only once the database is
//     under its name, the run's own servers only when they are settled.
// What the servers do is decided by what the machine has now
// (InterruptedServers): when the server that must serve the database cannot
// run, no server is changed, and neither is a placed database's file.
// Nothing that could be the only good copy of the database is deleted: only
// the copy examined by gfix, once the source is back or kept. A file that is
// in the way keeps a time-stamped name. Every rename is recorded in the
// journal before it is made, so a start killed in turn leaves the next one
// where the files went. Each action is logged, then a summary. The journal
// goes once the database is under its name and served (a server running on
// its port opens it) and the services the run stopped run; otherwise it stays
// for the next start to try again. While the database's folder is not there,
// or holds none of the run's files (a disk not mounted yet, its mount point
// empty), nothing is known of the files, and no server of the run is moved,
// disabled or started, and the journal waits. A journal that cannot be read,
// or whose database files are gone (moved or removed by hand; the servers
// are settled first, as for a source put back), is set aside under a free
// time-stamped name, and the summary says what it still tells and what is
// left to do by hand: nothing is renamed on a guess. So is the journal of a
// run that had placed the new database when the file under the source's
// name cannot be told for the new database or the source (its header cannot
// be read, or a journal of an earlier version names the new database by
// nothing this start can check): files and servers stay as they are.
#include "converter/run/InterruptedSummary.h"
#include "converter/run/RunFilesFound.h"
#include "converter/run/RunJournal.h"
#include "converter/run/RunJournalAdvice.h"
#include "converter/run/RunRename.h"

#include <string>

class InterruptedRun {
public:
    using Outcome = interrupted::Outcome;
    using Completion = interrupted::Completion;

    // At start: completes the program folder's journal when there is one
    // whose program is gone.
    static Completion CompleteAtStart(const std::string& journalFile = RunJournal::DefaultFile());

private:
    InterruptedRun(RunJournalData data, std::string journalFile);

    // Which of the services the run stopped are started again: all, or all
    // but the run's own Firebird servers, held while the database's files
    // are away or while the server that must serve cannot start.
    enum class Servers { kStart, kHoldWhileAway, kHoldWhileBlocked };
    // How a completion ends: complete (the journal goes) and the database
    // working as it is.
    struct Verdict {
        bool complete = false;
        bool works = false;
    };
    // A journal set aside: why first, whether it was read whole (else what
    // could still be found in it), then the body (where the files are, what
    // was done), and whether the database works as it is.
    struct Aside {
        std::string why;
        bool readWhole = true;
        std::string body;
        bool works = false;
    };

    // Does the above for a run whose file in place is told (not kUndecided):
    // the report of the completion, as the log has it.
    Completion Complete(runfiles::Placing placing);
    // The run's files are away: the journal waits for them.
    Completion AwaitFiles(journaladvice::Away away);
    // The run was completed by an earlier start that could not remove the
    // journal: only the journal goes now.
    Completion RemoveCompleted();
    void LogFound() const;
    // The summary of a completion, logged; a complete one's journal goes.
    Completion Report(Verdict verdict);
    // A journal whose run cannot be completed (it cannot be read, or its
    // files are gone, or its file in place cannot be told) is kept under a
    // free time-stamped name: its summary.
    static Completion SetAside(const std::string& journalFile, const RunJournalData& found, const Aside& aside);
    // The program that wrote the journal still runs (boot, pid and start time).
    bool OwnerAlive() const;
    void EndGbakPair();
    // Logged, not thrown: what follows is done in any case.
    void EndGbakPairGuarded();
    // The files of a placing finished: the source kept, the copy gone.
    void FinishPlacing();
    // The files of a source put back: the source under its name, the new
    // database kept aside.
    void PutSourceBack();
    void StartServices(Servers servers);
    // The rename's text logged (an error when it was refused); a refusal
    // also goes to the summary.
    bool Logged(const runrename::Outcome& renamed);
    void Line(const std::string& text) { lines_ += text + "\r\n"; }

    RunJournalData data_;
    std::string journalFile_;
    // The same journal, for what this start does.
    RunJournal journal_;
    std::string lines_;
    // What the completion leaves under the database's name: the headline of
    // a complete one says which run that was (finished, or undone).
    runfiles::Placing placing_ = runfiles::Placing::kSource;
    bool servicesStarted_ = true;
    bool servicesHeld_ = false; // services left stopped on purpose
    std::string servicesOwed_;  // the services that exist and do not run
};
