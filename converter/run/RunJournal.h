#pragma once
// The journal of a conversion run. Before each change of the machine (a
// server installed or moved to another port, a service stopped, a program
// ended, a database file renamed or copied, the gbak pair started, the new
// database put in place) the run records it here, and only then makes it.
// Each record rewrites the whole file beside the program and puts it on disk
// (a temporary file flushed and renamed over the journal, the folder
// flushed), so whatever ends the program - a kill, a crash, a power failure -
// the next start finds what the run had begun and completes it
// (InterruptedRun). The finished final step of the run removes the journal.
//
// The file is JSON: the run's facts, then the actions in their order, each
// with its fields as text.
#include "framework/platform/FileOps.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

struct RunJournalAction {
    std::string action;
    std::map<std::string, std::string> fields;

    std::string Field(const std::string& name) const;
};

// What the run is, fixed when it begins.
struct RunJournalRun {
    std::string operation; // the operation's name, for the summary
    std::string started;   // local time, "dd.mm.yyyy hh:nn:ss"
    int pid = 0;           // the program that ran it, and its start time in
    uint64_t pidStart = 0; // clock ticks after boot (against a reused pid)
    std::string boot;      // of that boot (empty in journals that lack it)
    // The files of the run: the source, the source renamed, the copy, the new
    // database, where a failed new database is kept.
    std::string source;
    std::string renamed;
    std::string clone;
    std::string fresh;
    std::string bad;
    int fbNumOld = 0;
    int fbNumNew = 0;
    std::string portOld; // the source server's port
};

struct RunJournalData {
    RunJournalRun run;
    std::vector<RunJournalAction> actions;

    bool Has(const std::string& action) const;
    // The field of every action of the kind, in order, each value once.
    std::vector<std::string> Values(const std::string& action, const std::string& field) const;
    // The last action of the kind; null when there is none.
    const RunJournalAction* Last(const std::string& action) const;
};

// Puts the whole text of a journal under its name and on disk; says what the
// name holds afterwards, with ec set when it is not on disk.
using RunJournalWriter =
    std::function<platform::Replaced(const std::string& file, const std::string& text, std::error_code& ec)>;

class RunJournal {
public:
    // The action kinds.
    // A server of the version is installed: none was there before the run.
    static constexpr const char* kServerInstall = "server-install"; // fbNum
    // The new server as the run found it, before it moves its port.
    static constexpr const char* kServerNew = "server-new";         // service, port, running ("1"/"0")
    // The new server, found disabled by a failed run, is enabled again.
    static constexpr const char* kServerEnable = "server-enable";   // service
    static constexpr const char* kPort = "port";                    // service, from, to
    static constexpr const char* kServiceStop = "service-stop";     // service
    static constexpr const char* kProgramEnd = "program-end";       // pid, path
    static constexpr const char* kRename = "rename";                // from, to
    static constexpr const char* kCopy = "copy";                    // from, to
    static constexpr const char* kGbak = "gbak";                    // pgid, start
    // The new database goes in place; what the servers' swap needs:
    // oldService, newService, portOld, portNew; the old server's start type
    // before it (oldStartType) for a swap undone; and what tells the new
    // database from any other later, a copy of the source over it included:
    // database (the identity its header carries, fb::DatabaseHeader). The
    // previous version of the program recorded the new file's device,
    // inode and size instead: its journals are still completed by those.
    static constexpr const char* kPlace = "place";
    // Its move was refused: the source goes back after all.
    static constexpr const char* kPlaceUndone = "place-undone";
    // The new server did not run on the old port after the swap (service,
    // port, reason), and the servers went back as they were: no later start
    // swaps them again on its own.
    static constexpr const char* kSwapFailed = "swap-failed";
    // The run is completed; only its journal could not be removed. The next
    // start removes it and changes nothing else.
    static constexpr const char* kCompleted = "completed";

    // <program folder><program name>.journal
    static std::string DefaultFile();

    explicit RunJournal(std::string file = DefaultFile());
    // A journal that is still open when its run object goes is left on disk:
    // the run did not finish, the next start completes it.
    ~RunJournal() = default;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    const std::string& File() const { return file_; }
    bool IsOpen() const { return open_; }
    // The text of the last record that could not be written ("Ошибка записи
    // журнала выполнения <file>: <why>"); empty while none failed.
    const std::string& LastError() const { return lastError_; }
    // Tests put the journal on a disk that fails; the durable replace else.
    void WriteThrough(RunJournalWriter writer) { writer_ = std::move(writer); }

    // Starts the journal of a run. False, with the reason in error, when a
    // journal of an earlier run is still there (it must be completed first:
    // the text says where the database is and what to do) or the file
    // cannot be written.
    bool Begin(const RunJournalRun& run, std::string& error);
    // A journal of an earlier run is there: the reason a new run is refused,
    // as Begin gives it (where the database is and what to do); empty when
    // there is none.
    std::string Pending() const;
    // Records an action before it is made; False (logged) when it could not
    // be put on disk, and then the action must not be made. An action already
    // recorded with the same fields is not recorded again. Without an open
    // journal there is nothing to record: True.
    bool Record(const std::string& action, std::map<std::string, std::string> fields = {});
    // Goes on with the journal the file holds (as Load read it): a start
    // that completes an interrupted run records what it does there too.
    void Continue(const RunJournalData& data);
    // The run's final step has finished: the journal goes. False when it
    // stays, the reason logged and in LastError.
    bool Finish();

    // The journal in the file; nullopt when there is none. A journal that
    // cannot be read or understood throws std::runtime_error.
    static std::optional<RunJournalData> Load(const std::string& file);
    // The text of a journal (tests build damaged runs with it).
    static std::string ToText(const RunJournalData& data);
    // What can still be found in the text of a journal that cannot be
    // loaded: the run's files and the stopped services; empty where nothing
    // was found.
    static RunJournalData Salvage(const std::string& text);
    // The first string value of the field in such a text; nullopt when none is found.
    static std::optional<std::string> SalvageString(const std::string& text, const std::string& name);

private:
    platform::Replaced Write(std::string& error);

    std::string file_;
    bool open_ = false;
    RunJournalData data_; // as the file holds it
    bool unflushed_ = false; // the file's last write may not survive a power failure
    std::string lastError_;
    RunJournalWriter writer_;
};
