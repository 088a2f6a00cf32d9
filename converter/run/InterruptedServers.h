#pragma once
// The Firebird servers at a start that completes an interrupted run
// (InterruptedRun), decided from what the machine has now, not from what the
// run left behind:
//   - the server that must serve the database on its port once the run is
//     complete (the target) is the new one of a conversion whose new
//     database stays, else the source's;
//   - it must be able to run: enabled, or disabled by a failed run of this
//     program (its mark enables it again), or disabled by the run's own swap
//     (its start type goes back). When it cannot (disabled by someone else,
//     gone, its program missing), no server is changed at all;
//   - a server found serving is stopped only when the one that takes its
//     place has shown that it runs: started on its own port, it answered
//     (servercanrun). So is the new server before the new database keeps its
//     place. A swap that failed all the same is not done again by a later
//     start while a server serves the port;
//   - what is already as the ending needs stays as it is: a server serving
//     the port keeps running, a swap done is not done again;
//   - should the target still not serve the port in the end, the servers go
//     back to how they were found: a start never leaves the database served
//     by fewer servers than it found.
#include "converter/run/RunJournal.h"
#include "framework/system/TServiceRec.h"

#include <string>
#include <vector>

class TFirebird;
class TFirebirdItem;

class InterruptedServers {
public:
    // What the start leaves under the database's name.
    enum class Ending { kNewInPlace, kSourceBack };

    InterruptedServers(const RunJournalData& data, Ending ending);
    // The journal's data outlives the object: no temporary.
    InterruptedServers(RunJournalData&& data, Ending ending) = delete;

    // What the administrator is told to do once the servers can be settled:
    // start the program again (the journal stays), or finish the run by hand
    // (the journal is set aside).
    enum class Next { kStartAgain, kByHand };
    // Why the servers must stay as they are, and what the administrator
    // does then (summary lines, ending with CR LF); empty when they can be
    // settled. Also when the service list cannot be read. Where settling
    // would stop a server that serves the port, or keep the new database in
    // place, the target proves first that it runs (started for the proof if
    // it did not run; stopped again when it fails it).
    std::string Blocked(Next next = Next::kStartAgain);
    // Brings the servers to the ending; the summary's lines on them, ending
    // with CR LF, as the servers are afterwards. A target that does not run
    // on the port in the end is recorded in the journal (kSwapFailed).
    std::string Settle(RunJournal& journal);
    // Why the database is not served (a phrase): no server where one must
    // run, or no connection to the database through the port; empty when it
    // is served. A service list that cannot be read is a reason.
    std::string NotServed() const;

    // The service names of the run's own servers, the source's and the new
    // one, as the journal names them or as the machine has them.
    static std::vector<std::string> RunServers(const RunJournalData& data);

    // A server of the run as the start found it, to be put back so: disabled
    // with this program's mark too, when it had one.
    struct AsFound {
        std::string service;
        std::string port;
        TJclServiceStartType startType;
        bool running;
        bool marked;
    };

private:
    // The run's servers as the start finds them, before the proof or the
    // swap change anything; noted once.
    void NoteAsFound(const TFirebird& list);

    // The target as the machine has it: the server, or why there is none,
    // and whether the servers wait for it (the journal names it, or servers
    // of its version are there, none on the port).
    struct Target {
        TFirebirdItem* server = nullptr;
        std::string missing;
        bool blocks = true;
    };
    Target FindTarget(const TFirebird& list) const;
    // The other server of a conversion: the source's when the new database
    // stays, else the new one. Null for an optimisation or when unknown.
    TFirebirdItem* FindOther(const TFirebird& list) const;
    // Whether the target can start; its reason in the summary's words when not.
    std::string CannotStart(const Target& target) const;
    // Whether the target has shown that it runs, where that must be shown
    // first; the reason when not.
    std::string Unproven(const TFirebird& list, TFirebirdItem& target) const;
    // The server is the source's, which the run's swap may have disabled
    // (the journal holds the start type it had before).
    bool SwapDisabled(const TFirebirdItem& server) const;
    // The run installed the new server (none of its version was there).
    bool OwnNewServer() const;

    bool Conversion() const { return data_.run.fbNumOld != data_.run.fbNumNew; }
    // The new server takes the database's port: a conversion whose new
    // database stays.
    bool NewTakesPort() const { return ending_ == Ending::kNewInPlace && Conversion(); }

    void FinishSwap(TFirebirdItem* target, TFirebirdItem* old);
    void SettleNewServer(TFirebirdItem* server);
    void PutTargetBack(TFirebirdItem* target);

    const RunJournalData& data_;
    Ending ending_;
    std::string port_; // the database's port
    std::vector<AsFound> asFound_;
    bool asFoundNoted_ = false;
};
