#pragma once
// The conversion (to a newer Firebird) or optimisation (same version) of the
// source database, as numbered steps in one worker thread: the server of the
// target version and the client libraries, the stop of attached programs with
// the renaming and copying of the source, gfix's validation and mend of the
// copy, the backup piped into the restore, the structure comparison, and at
// last putting the right database in place. One run per program start.
//
// Files of a run for a source D/N.E, all in D: N_.E (the source renamed),
// N_clone.E (the copy gfix examines and gbak backs up), N_fix.E (the new
// database), N_bad.E (a failed new database kept), gfix_v.log, gfix_m.log,
// backup.log, restory.log.
#include "converter/role/RunControl.h"
#include "converter/role/TDBSysInfo.h"
#include "converter/run/RunJournal.h"
#include "converter/run/SharedServers.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/steps/TLoadFormClass.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What the pre-checks of a run look at.
struct TConvertFacts {
    bool connected = false;
    std::string sourceCaption;
    // Where the source is; the reason for no connection when it is not there.
    std::string sourceFile;
    bool sourceFileExists = true;
    bool admin = false;
    int fbNumOld = 0;
    int fbNumNew = 0;
    int64_t fileSize = 0;  // the source's, all its files, or a marker below 0
    int64_t freeSpace = 0; // of the source's drive, or a marker below 0
    std::string newDrive;  // where the new database goes
    // The source server's version when it is older than 2.5.7, else empty.
    std::string archaicVersion;
    // The display name of the newer server a conversion would use when it is
    // disabled, and not by a failed run of this program; else empty.
    std::string disabledNewServer;
    // Why the source did not connect, in the program's words; empty when
    // nothing is known.
    std::string connectError;
    // Why no database of the list was taken (no source file), in the
    // program's words; empty for the plain case: none given, none last active.
    std::string noSourceReason;
    // A journal of an interrupted run is there: what it says of the database
    // and what to do; empty when there is none.
    std::string pendingJournal;
    // A conversion: the servers whose port it takes away while other
    // databases of the list are served through it.
    std::vector<TSharedServer> sharedServers;
    // A conversion whose database list could not be read: the list's file.
    std::string unreadList;
    // The source's files besides its primary one (secondary files, shadows).
    std::vector<TDBOtherFile> otherFiles;
    // A conversion whose target server is the very one that serves the
    // source on its port (a server of the target version that reports an
    // older engine): its name and port; empty otherwise.
    std::string newServerServing;
    std::string sourcePort;
};

// What the summary of a run reports on a server.
struct TSummaryServer {
    bool found = false;
    int fbNum = 0; // the version it was looked up by
    std::string displayName;
    std::string version;
    std::string port;
    std::string folder;
    // Its state at the end of the run, as the service manager has it.
    bool running = true;
    bool disabled = false;
    // The run installed it (the new server only).
    bool installed = true;
    // Stopped by someone else during the run, the final step started it
    // again (the old server only).
    bool restarted = false;
};

// What the summary of a run looks at.
struct TSummaryFacts {
    std::string operName;
    bool finished = false;   // the steps before the final one went without error
    bool revert = false;     // the database in place connects
    bool placed = false;     // the new database was put in place
    bool bakExists = false;  // the replaced source is kept under its time-stamped name
    bool badExists = false;   // a failed new database is kept
    bool freshExists = false; // the new database kept its own name (its move aside was refused)
    bool workExists = false;  // a database file is in the source's place
    std::string cError;
    std::string cancelledBy; // the signal that cancelled the run; empty when none did
    std::string heldOffBy;   // a signal that came during the final step, which went on to its end
    bool sourceMoved = true; // the run renamed the source (it had something to put back)
    std::string failure;     // the step that failed the run and the end of its text
    std::string work;        // the source's place
    std::string renamed;     // the source under its new name
    std::string bak;         // the time-stamped name of the replaced source
    std::string bad;         // where a failed new database is kept
    std::string fresh;       // the new database's own name
    bool optimize = true;
    TSummaryServer newServer;
    TSummaryServer oldServer;
    std::string clientFolder;        // of the product client of the new version; empty when missing
    std::string systemClientVersion; // of the system-wide client library
    bool systemClientSet = false;    // the run installed it (or found it of the new version)
    bool servicesStarted = false;    // the final step started every service the run stopped
    // Why each service the run stopped does not run at the end, a line each.
    std::vector<std::string> servicesNotRunning;
    // The command-line arguments the program did not use, a warning each.
    std::vector<std::string> argumentWarnings;
};

class CmdOutputLog;
class CmdRun;

class TDBConvertor : public TLoadFormClass, private IRunControl {
public:
    static constexpr const char* kOptimizeName = "Оптимизация БД (B/R)";
    static constexpr const char* kConvertName = "Конвертация БД";
    static constexpr const char* kProcName = "TDBConvertor.DoDBConvert";

    enum Status { kCreated = 0, kRunning = 2, kFailed = 3, kFinished = 5 };

    // Loads the source role (connecting it). rfForm and ffShowLog are null in
    // an unattended run; mainThread serves the callback and the frame.
    TDBConvertor(ILoadingFrameOwner* rfForm, TShowLog ffShowLog, IMainThread* mainThread);
    ~TDBConvertor() override; // joins a running worker first

    TFirebirdItem* rFBOld = nullptr; // the source's server; not owned
    TFirebirdItem* rFBNew = nullptr; // the new server when the version rises; not owned
    // The run installed rFBNew (none of its version was there). A failed run
    // stops and disables only such a server; one that was there before is
    // put back on the port it had (FBNewPortBefore), running or stopped as
    // it was (FBNewRanBefore), and disabled again when the run found it
    // disabled by a failed run and enabled it (IsFBNewEnabled).
    bool IsFBNewInstalled = false;
    std::string FBNewPortBefore;
    bool FBNewRanBefore = false;
    bool IsFBNewEnabled = false;
    std::string cFileBad;
    // The replaced source's kept name once the new database is in place:
    // the one taken, or the one tried when no rename took one (IsSourceKept).
    std::string cFileBak;
    bool IsSourceKept = false;
    // Step 2 renamed the source: the final step has it to put back.
    bool IsSourceRenamed = false;
    // The final step put the new database under the source's name.
    bool IsNewPlaced = false;
    // The source's server ran when step 1 found it; stopped by someone else
    // during the run, the final step started it again.
    bool FBOldRanBefore = false;
    bool ServingRestarted = false;
    // Step 1 installed the system-wide client of the new version (or found it).
    bool IsSystemClientSet = false;
    bool IsOptimize = false;
    std::atomic<int> iStatus_id{kCreated};
    bool IsRevert = false;
    bool IsServicesStart = false;
    int FBNumOld = 0;
    int FBNumNew = 0;
    std::string FBPortOld;
    std::string FBPortNew;
    // The step that failed the run and the end of its text (for the summary);
    // empty while none has.
    std::string cFailure;
    // An unattended run goes on; the worker clears it when it ends.
    std::atomic<bool> InProcess{false};

    // The watch of the backup piped into the restore: how often it looks at
    // the gbak pair, and how long both logs may stay still before the pair is
    // ended (tests shorten both).
    std::chrono::milliseconds BackupPollInterval{10000};
    std::chrono::milliseconds BackupStallLimit{std::chrono::minutes(50)};
    // How long the restore may wait for its first answer (its connection, the
    // backup's first bytes) before the pair is ended (tests shorten it).
    std::chrono::milliseconds RestoreAnswerLimit{std::chrono::minutes(5)};

    // One unattended run on the calling thread, which looks every poll
    // whether it has ended; True only when the run finished without error
    // (False when refused or failed).
    static bool RunDoDBConvert(std::chrono::milliseconds poll = std::chrono::milliseconds(1000));

    // Cancels a run in progress, from any thread (a termination signal): the
    // gbak pair and a running gfix end at once, the steps left are skipped
    // and the final step puts the source back. sig names the cause in the
    // log and the summary. A run that is not under way is not affected.
    void Cancel(int sig);
    // The signal that cancelled the run; 0 when none did.
    int CancelSignal() const { return cancelSignal_; }
    // The first signal that came during the final step, which was not cut
    // short by it; 0 when none came.
    int HeldSignal() const { return heldSignal_; }

    // The journal of the run (tests point it elsewhere before the run).
    RunJournal Journal;

    // Reloads the source (main thread).
    void DoLoad();
    // Starts a run in the worker thread and returns at once.
    void DoDBConvert();

    bool IsGBakOptimize();
    std::string GetcOperName();
    std::string cOperName() { return GetcOperName(); }
    // The pre-checks; the reason is left in cMsg.
    bool GetCanDoConvert();
    // What the pre-checks look at now.
    TConvertFacts PreCheckFacts();
    bool CanDoConvert() { return GetCanDoConvert(); }
    // The reasons against a run, each ending with a line break; empty: none.
    static std::string CheckReasons(const TConvertFacts& facts);

    // The steps of a run; each leaves its result text in cMsg.
    bool CheckFirebirdVer();
    bool FirebirdInst();
    bool DisconectRenameClone();
    bool CopyDBMainToDBClone();
    bool GFixValidate();
    bool GFixMend();
    bool MakeBackup();
    bool DBVerify();
    bool DBWorkRevert();

    std::string SummaryToStr();
    // The report of a run from what it looks at.
    static std::string SummaryText(const TSummaryFacts& facts);
    bool SendReport();

    // Where a replaced database is kept: "_" and the time stamp
    // (yyyymmdd_hhnnss) before the extension of the file's name; a run
    // takes the first free one (keptfile::Move).
    static std::string KeptName(const std::string& file);

private:
    // IRunControl, for the roles during the run.
    bool Cancelled() const override { return cancelSignal_ != 0; }
    bool BeforeServiceStop(const std::string& service) override;
    bool BeforeProgramEnd(uint32_t pid, const std::string& path) override;
    // The roles of the run report to it (or to none after it).
    void AttachRoles(IRunControl* control);
    std::string CancelText() const;
    // A step of 1 to 6: not begun when the run is cancelled, and failed when
    // it was cancelled meanwhile, with the reason in cMsg. The first step
    // that fails leaves its caption and text in cFailure.
    bool CancellableStep(const std::string& caption, const std::function<bool()>& step);
    // Begins the journal; False with the reason in cMsg.
    bool BeginJournal();
    // The newer server found disabled: enabled again when a failed run
    // disabled it (journalled first), else False with the reason in cMsg.
    bool EnableNewServer();

    void DoDBConvertThread();
    // gfix on the copy: its text in cMsg, okText on success.
    bool RunGFix(const std::string& op, bool (TDBSysInfo::*gfix)(), const std::string& okText,
                 const std::string& errorText);
    // Appends a line to cMsg and logs it as an error of the operation.
    void AddError(const std::string& op, const std::string& text);

    // The watch of the gbak pair until its command file ends; False when both
    // logs stood still too long, or the restore had not begun in time, and
    // the pair was ended (the reason in cMsg). restorePort: where the restore
    // connects first.
    bool WatchGbak(CmdRun& run, const std::string& backupLog, const CmdOutputLog& output,
                   const std::string& restorePort);
    // Ends the gbak pair: the whole process group of its command file.
    void KillGbak(CmdRun& run);
    // The new database has taken the source's place: the servers swap ports
    // when the version changed, the database in place is loaded, the source
    // goes to its kept name. False when the source could not be renamed.
    bool PutNewInPlace(std::string& text);
    // The source back in its place after a failure; the new database kept aside.
    void PutSourceBack(std::string& text);
    // The new server of a conversion has shown that it runs (servercanrun)
    // before the server that serves the database is stopped for it; False
    // with the reason in text.
    bool NewServerRuns(std::string& text);
    // The journal learns that the new database goes in place; False with the
    // reason in text when it could not (the source then goes back).
    bool RecordPlace(std::string& text);
    // The new server takes the old server's port, the old one is disabled.
    void SwapServers();
    // The new server of a failed conversion: disabled when the run installed
    // it, else back on its port and in its state.
    void PutNewServerBack();
    // The server that served the database before the run runs again when
    // someone stopped it meanwhile (not when it was disabled).
    void KeepServing(TFirebirdItem* server);

private:
    TSummaryServer SummaryServer(int fbNum) const;

    std::atomic<int> cancelSignal_{0};
    std::atomic<int> heldSignal_{0};
    // The final step has begun: nothing cancels it any more.
    std::atomic<bool> finalStep_{false};
    // The gbak pair while it runs, for Cancel to end it.
    std::mutex gbakMutex_;
    CmdRun* gbakRun_ = nullptr;
};
