#pragma once
// One database in one role of a conversion run ("Исходная", "Копия", ...):
// the data to connect to it and its own connection, what loading finds out
// about the file and the database (sizes, character set, engine version,
// department data, the server that serves it), the programs attached to it
// and their stopping, and gfix's validation and mend of the file.
//
// Numbers that are not loaded carry markers other code tests for:
// FileSize and DriveFreeSpace are kNotLoaded after construction and ClearMain,
// kReadFailed when reading failed, kNoFileName for a role without a file.
//
// A role is used by one thread at a time; nothing here is locked.
#include "converter/role/RunControl.h"
#include "converter/role/TApplItem.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/db/rConDB.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IMainThread;

// A file of a database besides its primary one, as the database names it
// (RDB$FILES): a secondary file that continues the database, or a file of
// one of its shadows.
struct TDBOtherFile {
    std::string file;
    int shadow = 0;    // the shadow's number; 0 for a secondary file
    int64_t size = -2; // on disk; -2 when it is not there
};

class TDBSysInfo {
public:
    static constexpr int64_t kNotLoaded = -2;
    static constexpr int64_t kReadFailed = -1;
    static constexpr int64_t kNoFileName = -3;

    // Init with every argument, an empty connection, then Clear: a new role
    // has no server item (whatever rfFirebirdItem was), an empty CharSet and
    // FBVer, both sizes kNotLoaded, Dep_id -1 and no items.
    TDBSysInfo(const std::string& cfCaption, const std::string& cfHost, const std::string& cfPort,
               const std::string& cfCharSet, const std::string& cfUserName, const std::string& cfPassword,
               const std::string& cfFBVerNum, const std::string& cfDBFile, TFirebirdItem* rfFirebirdItem,
               TFirebird* rfFirebirdList);
    virtual ~TDBSysInfo();
    TDBSysInfo(const TDBSysInfo&) = delete;
    TDBSysInfo& operator=(const TDBSysInfo&) = delete;

    std::string Host;
    std::string UserName;
    std::string Password;
    // No attached program is active.
    bool AllProcessDisconnect = false;
    // No service behind an attached program is in a state other than stopped.
    bool AllServicesStop = false;
    // Every service this tool stopped runs again.
    bool AllServicesStart = false;
    // The role's name in log lines and messages.
    std::string Caption;
    // Empty for a role without a file.
    std::string DBFile;
    std::string Port;
    // For the connection; loading replaces it by the database's default set.
    std::string CharSet;
    // The version given for the role; loading a connected database replaces
    // it by the engine version.
    std::string FBVerNum;
    // The engine version the server reports ("3.0.11.33637"); empty when not loaded.
    std::string FBVer;
    int64_t FileSize = kNotLoaded;
    int64_t DriveFreeSpace = kNotLoaded;
    // The database's other files, as loading read them; empty for a
    // database of one file, and while nothing could be read.
    std::vector<TDBOtherFile> OtherFiles;
    // The attached programs, in the order they were first seen.
    std::vector<std::unique_ptr<TApplItem>> Items;
    // Why the last reading of the attached programs failed, in the user's
    // words; empty when the list was read whole. While it is not empty, the
    // marks of Items are those of an earlier reading: they tell nothing of
    // what is attached now.
    std::string ApplListError;
    // The machine's Firebird services; not owned.
    TFirebird* FirebirdList = nullptr;
    // The server of this database; not owned (an item of FirebirdList or one
    // a caller assigns). Null until loading finds one.
    TFirebirdItem* Firebird = nullptr;
    // A service stop was refused with access denied, or for good.
    bool IsErrorCritical = false;
    std::unique_ptr<TConDB> ConDB;
    // Why the last Connect failed, in the program's words (for the windows
    // and the pre-checks; the system's own words are in the log); empty
    // after a connection and while nothing failed.
    std::string ConnectError;
    // Output or error text of the last gfix run.
    std::string cMsg;
    // Department data.
    bool Is_Centr = false;
    int64_t Dep_id = -1;
    int64_t Pref_id = 0;
    std::string DB_GUID;
    // Kept for the record; nothing sets or reads them.
    int64_t REP_ID = 0;
    bool DB_ACTIVE = false;

    // The pause between the passes of stopping attached programs (10 s each);
    // tests give one that does not wait for real. Empty: a real sleep.
    std::function<void(std::chrono::milliseconds)> Pause;
    // One-second polls of each service stop or start (items take it when created).
    int ServicePollSeconds = 10;
    // The run this role serves while it goes on; not owned. Null outside a run.
    IRunControl* RunControl = nullptr;
    // The thread of the windows when a window loads the role: its messages
    // are served while a missing client library is fetched. Not owned.
    IMainThread* MainThread = nullptr;

    int Count() const { return static_cast<int>(Items.size()); }
    TApplItem* Item(int i) const { return Items.at(static_cast<size_t>(i)).get(); }
    // The major version: the first digit of FBVer when connected, else of
    // FBVerNum; 0 for an empty text or one that does not begin with a digit.
    int FBNum() const;
    // DBFile is not empty and the file exists.
    bool FileExist() const;
    const std::string& Msg() const { return cMsg; }
    void SetMsg(const std::string& cfMsg) { cMsg = cfMsg; }

    // Stores the arguments; the process flags and Is_Centr False, Dep_id -1,
    // DB_GUID empty. Other fields are not touched. True.
    bool Init(const std::string& cfCaption, const std::string& cfHost, const std::string& cfPort,
              const std::string& cfCharSet, const std::string& cfUserName, const std::string& cfPassword,
              const std::string& cfFBVerNum, const std::string& cfDBFile, TFirebirdItem* rfFirebirdItem,
              TFirebird* rfFirebirdList);
    // ClearMain, then ClearItems.
    void Clear();
    // Back to "not loaded"; FBVerNum, DBFile, the connection data, the
    // department data and the connection stay.
    void ClearMain();
    void ClearItems();

    // Opens the role's connection through the product client of the role's
    // server's version (or of the running server on Port), fetched when
    // missing. False when the file is missing, no client library can be had
    // (logged) or the connection failed.
    bool Connect();
    // Closes the connection; a role whose file is gone keeps it. True.
    bool Disconnect();
    bool ReConnect();
    bool IsConnected() const;

    // Free space of the file's drive and the file's size, with markers.
    bool LoadFileInf();
    // Character set, engine version, department data and other files of the
    // connected database, then the server by major version. An error of the
    // character set query reaches the caller.
    virtual bool LoadDBSysInf();
    // The other files of the connected database (TDBSysInfoFiles.cpp). A
    // list that cannot be read is logged and left empty: False.
    bool LoadOtherFiles();
    // The size of every file of the database: FileSize (or its marker) and
    // the other files there.
    int64_t AllFilesSize() const;
    // Everything: file data, a new connection, database data, attached
    // programs and their services. A file that is not there or cannot be
    // connected leaves no character set and engine version.
    bool Refresh();

    // The folder of the role's server with trailing delimiter; empty without one.
    std::string FirebirdDir() const;
    std::string StatusToStr() const;

    // The item of the process id, created when there is none.
    TApplItem* ItemsAdd(uint32_t ifPID, const std::string& cfProcess, const std::string& cfAddress = "");
    // The first active item whose program has the name: the file-name part of
    // its path, a final ".exe" and the case of Latin letters aside.
    TApplItem* ItemsByProcess(const std::string& cfName) const;
    // Re-reads the attached programs (our own left out); False when the role
    // is not connected or the list could not be read.
    bool LoadConnectedAppl();
    // Finds the services behind the programs and sets the role-level results. True.
    bool LoadServiceParam();
    // Stops services, known programs, every attachment on the server and at
    // last the verified local processes; True when nothing is attached any
    // more (or the file does not exist). A role that is not connected is
    // connected first; when it cannot be, or the list of attached programs
    // cannot be read, what is attached is unknown: False.
    bool ProcessTerminate();
    // The gentler form: no forced termination; programs are disconnected only
    // when every service stopped.
    bool ProcessDisconnect();
    // Starts the services this tool stopped again. True.
    bool ProcessServicesStart();
    // One numbered line per listed item, CR LF after each.
    std::string ProcessToStr(bool lfAppl, bool lfService, bool lfAtiveOnly) const;
    // Deletes / renames the database file once nothing is attached to it.
    bool DeleteDBFile();
    bool RenameDbFile(const std::string& cfFileName);

    // gfix on the role's file through the role's server: a full validation /
    // a mend. True only when gfix ended with status 0 and reported nothing on
    // either stream; Msg holds what it wrote (kept in gfix_v.log / gfix_m.log
    // beside the database) or the start error.
    bool GFixValidate();
    bool GFixMend();
    // Does nothing. True.
    bool DBValidation();
    // The "Page buffers" value of the database header (gstat -h); -1 when not found.
    int GetPageBuffers();

protected:
    // A double quote, Caption, a double quote, a blank and DBFile.
    std::string RoleText() const;
    void Wait(std::chrono::milliseconds ms) const;

private:
    bool Cancelled() const { return RunControl != nullptr && RunControl->Cancelled(); }
    // The run's journal learns of the stop or the end first; False (logged)
    // when it could not, and then nothing may be done. The end of a service's
    // program is recorded as that service's stop too, and the item marked for
    // its start at the run's end (ServiceNeedOn).
    bool RecordServiceStop(const TApplItem& item, const std::string& op);
    bool RecordProgramEnd(TApplItem& item, const std::string& op);
    // LoadConnectedAppl and LoadServiceParam. A list that could not be read
    // tells nothing of what is still attached: False, logged for op.
    bool Reload(const std::string& op);
    // The passes of ProcessTerminate and ProcessDisconnect (op names the
    // caller in the log lines). ServicePasses is False when a stop was refused
    // (with access denied, or for good) or could not be recorded, or the run
    // was cancelled; both are False when a reload could not read the list.
    bool ServicePasses(const std::string& op);
    bool DisconnectPasses(const std::string& op);
    // gfix with the switches; the command file and the log by their names.
    bool GFix(const std::string& op, const std::vector<std::string>& switches, const std::string& cmdName,
              const std::string& logName);
};
