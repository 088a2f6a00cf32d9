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
//     finish swapping their ports (a new server that a failed run disabled
//     with its mark is enabled first), the source goes to its time-stamped
//     name;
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
// summary. The journal goes once the database is under its name, the server
// that must serve it runs on its port and the services the run stopped run;
// otherwise it stays for the next start to try again. While the database's
// folder is not there (a disk not mounted yet) nothing is known of the files,
// and no server is moved, disabled or started: only the product's services
// the run stopped are started again, and the journal waits. A journal that
// cannot be read, or whose database files are gone (moved or removed by
// hand; the servers are settled first, as for a source put back), is set
// aside under a time-stamped name, and the summary says what it still tells
// and what is left to do by hand: nothing is renamed on a guess. So is the
// journal of a run that had placed the new database when the file under the
// source's name cannot be told for the new database or the source (its
// header cannot be read, or a journal of an earlier version names the new
// database by nothing this start can check): files and servers stay as they
// are.
#include "converter/run/RunJournal.h"

#include <string>

class InterruptedRun {
public:
    // At start: completes the program folder's journal when there is one
    // whose program is gone. The summary, or empty when there was nothing to
    // do.
    static std::string CompleteAtStart(const std::string& journalFile = RunJournal::DefaultFile());

private:
    InterruptedRun(RunJournalData data, std::string journalFile);

    // What is under the source's name once the final step had placed the new database.
    enum class Placing { kSource, kNew, kUndecided };

    // Does the above for a run whose file in place is told (not kUndecided):
    // the report of the completion, as the log has it.
    std::string Complete(Placing placing);
    // The database's folder is not there: the journal waits for it.
    std::string AwaitFolder();
    void LogFound() const;
    // The summary of a completion, logged; done: the journal goes.
    // broken: the database does not work as it is.
    std::string Report(bool done, bool broken);
    // Why the database is not served once completed (a phrase); empty when it is.
    std::string NotServed(Placing placing) const;
    // A server of the machine runs on the port.
    static bool PortServed(const std::string& port);
    // A journal whose run cannot be completed (it cannot be read, whole is
    // False then, with what could still be found in it; or its files are
    // gone; or its file in place cannot be told) is kept under a
    // time-stamped name: its summary, `why` first, then `body` (where the
    // files are, what was done). broken: the database does not work as it is.
    static std::string SetAside(const std::string& journalFile, const RunJournalData& found, const std::string& why,
                                bool whole, const std::string& body, bool broken);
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
    void FinishPlacing();
    void PutSourceBack();
    // With the source back, or its files gone: the servers as they were before the run.
    void SettleServers();
    // A file under the "_bad" name is this run's new database.
    bool MadeTheBadName() const;
    // The new server of a conversion put back: disabled when the run installed it.
    void SettleNewServer();
    // The source's server after a swap that may have begun.
    void PutOldServerBack();
    // servers: the Firebird servers among them too.
    void StartServices(bool servers);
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
    bool servicesHeld_ = false; // servers left stopped on purpose while the folder is away
    std::string servicesOwed_; // the services that exist and do not run
};
