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
//     way is waited out first).
// What the servers do is decided by what the machine has now
// (InterruptedServers): when the server that must serve the database cannot
// start, no server is changed, and neither is a placed database's file.
// Nothing that could be the only good copy of the database is deleted: only
// the copy examined by gfix, once the source is back or kept. A file that is
// in the way keeps a time-stamped name. Each action is logged, then a
// summary. The journal goes once the database is under its name, the server
// that must serve it runs on its port and the services the run stopped run;
// otherwise it stays for the next start to try again. While the database's
// folder is not there, or holds none of the run's files (a disk not
// mounted yet, its mount point empty), nothing is known of the files, and no
// server is moved, disabled or started: only the product's services the run
// stopped are started again, and the journal waits. A journal that
// cannot be read, or whose database files are gone (moved or removed by
// hand; the servers are settled first, as for a source put back), is set
// aside under a free time-stamped name, and the summary says what it still tells
// and what is left to do by hand: nothing is renamed on a guess. So is the
// journal of a run that had placed the new database when the file under the
// source's name cannot be told for the new database or the source (its
// header cannot be read, or a journal of an earlier version names the new
// database by nothing this start can check): files and servers stay as they
// are.
#include "converter/run/RunJournal.h"
#include "converter/run/RunJournalAdvice.h"

#include <string>

class InterruptedRun {
public:
    // How a start ended with the journal it found.
    enum class Outcome {
        kNone,      // no journal, or its program still runs
        kCompleted, // the journal is gone: the run is completed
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

    // At start: completes the program folder's journal when there is one
    // whose program is gone.
    static Completion CompleteAtStart(const std::string& journalFile = RunJournal::DefaultFile());

private:
    InterruptedRun(RunJournalData data, std::string journalFile);

    // What is under the source's name once the final step had placed the new database.
    enum class Placing { kSource, kNew, kUndecided };
    // Which of the services the run stopped are started again: all, or all
    // but the Firebird servers, held while the database's files are away or
    // while the server that must serve cannot start.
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
        bool whole = true;
        std::string body;
        bool works = false;
    };

    // Does the above for a run whose file in place is told (not kUndecided):
    // the report of the completion, as the log has it.
    Completion Complete(Placing placing);
    // The run's files are away: the journal waits for them.
    Completion AwaitFiles(journaladvice::Away away);
    void LogFound() const;
    // The summary of a completion, logged; a complete one's journal goes.
    Completion Report(Verdict verdict);
    // A journal whose run cannot be completed (it cannot be read, or its
    // files are gone, or its file in place cannot be told) is kept under a
    // free time-stamped name: its summary.
    static Completion SetAside(const std::string& journalFile, const RunJournalData& found, const Aside& aside);
    // What the journal says of the files, by those that are there now.
    static std::string WhereTheFilesAre(const RunJournalRun& r);
    // Why the run cannot be completed, at this start or any later one;
    // empty when it can (or may, later).
    std::string FilesGone() const;
    // The program that wrote the journal still runs (boot, pid and start time).
    bool OwnerAlive() const;
    void EndGbakPair();
    // Logged, not thrown: what follows is done in any case.
    void EndGbakPairGuarded();
    // kUndecided with the reason in `why`.
    Placing Placed(std::string& why) const;
    // By the device, inode and size an earlier version recorded.
    Placing PlacedByFile(const RunJournalAction& place, std::string& why) const;
    // What may be where, and what to check and do by hand, when kUndecided.
    std::string UndecidedLines() const;
    // The files of a placing finished: the source kept, the copy gone.
    void FinishPlacing();
    // The files of a source put back: the source under its name, the new
    // database kept aside.
    void PutSourceBack();
    // A file under the "_bad" name is this run's new database.
    bool MadeTheBadName() const;
    void StartServices(Servers servers);
    // Renames without replacing; the text logged and added to the summary.
    bool Move(const std::string& from, const std::string& to);
    // Renames from to the name when it is free, else to a free time-stamped
    // one of it; the name taken, empty when none was (logged, in the summary).
    std::string MoveToFree(const std::string& from, const std::string& name);
    void Line(const std::string& text) { lines_ += text + "\r\n"; }

    RunJournalData data_;
    std::string journalFile_;
    std::string lines_;
    bool servicesStarted_ = true;
    bool servicesHeld_ = false; // servers left stopped on purpose
    std::string servicesOwed_; // the services that exist and do not run
};
