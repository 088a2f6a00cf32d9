#pragma once
// The tool's parameters and its state for one program start: the four
// parameters of the command line and the INI file, the source database taken
// from the product's database list, the file names of a run, the machine's
// Firebird servers, the six database roles and the services a run stopped.
// Creating it opens no database connection.
#include "converter/role/TDBSysInfo.h"
#include "converter/servers/ServiceStartLoop.h"
#include "converter/servers/TFirebird.h"
#include "framework/params/T_Param.h"
#include "framework/system/TServiceRec.h"
#include "framework/system/T_FileName.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TParam : public T_Param {
public:
    // args: the command-line arguments after the program; executablePath as
    // for T_Param (tests give a program folder of their own).
    explicit TParam(std::vector<std::string> args, const std::string& executablePath = "");
    ~TParam() override;

    // "Temp/" under the program folder, with trailing delimiter.
    std::string cPathTmp;
    int MemSize = 0;
    std::unique_ptr<TFirebird> rFirebirdList;
    // Kept but not used: the conversion keeps its own servers.
    TFirebirdItem* rFBOld = nullptr;
    TFirebirdItem* rFBNew = nullptr;
    std::string DEP_GUID;
    std::string DB_HW;

    std::string DBWorkHost;
    std::string DBWorkPort;
    std::string DBWorkFBVerNum;
    std::string DBWorkUserName;
    // The administrator password (a setting; never logged, never in the INI).
    std::string DBWorkPassword;
    std::string DBWorkCharSet;
    std::string DBWorkFile;
    std::string DBMainFile;
    std::string DBCloneFile;
    std::string DBFixFile;
    std::string DBExtFile;
    std::string EMail;

    std::unique_ptr<TDBSysInfo> rDBWork;  // "Исходная"
    std::unique_ptr<TDBSysInfo> rDBMain;  // "Переименованная"
    std::unique_ptr<TDBSysInfo> rDBClone; // "Копия"
    std::unique_ptr<TDBSysInfo> rDBFix;   // "Новая"
    std::unique_ptr<TDBSysInfo> rDBExt;   // "Эталонная"
    std::unique_ptr<TDBSysInfo> rDBDep;   // "Подразделение", no file

    // Services found stopped for the source during a run: Name and State only.
    std::vector<TServiceRec> StoppedServices;
    // How the last start of a remembered service ended (ServicesStart).
    struct TServiceRestart {
        std::string Name;
        servicestart::Result Result;
    };
    std::vector<TServiceRestart> ServicesRestarted;
    std::string FirebirdFirstAIDFile;
    // Why no database of the list was taken when it is not the plain case
    // (no alias given, none marked last active), in the program's words:
    // the alias asked for is not in the list. Empty otherwise.
    std::string NoSourceReason;
    // A warning for each command-line argument an unattended run does not
    // know (logged at start; the run's summary repeats them).
    std::vector<std::string> ArgumentWarnings;

    // The switch of an unattended run.
    static constexpr const char* kRunSwitch = "/RUN";

    // The parameters by their index.
    std::string AliasBase() const { return ValueByIndex(kAliasBase); }
    void AliasBase(const std::string& v) { SetValueByIndex(kAliasBase, v); }
    std::string FirebirdNum() const { return ValueByIndex(kFirebirdNum); }
    void FirebirdNum(const std::string& v) { SetValueByIndex(kFirebirdNum, v); }
    std::string CLIENT_DEP_ID() const { return ValueByIndex(kClientDepId); }
    std::string timeout() const { return ValueByIndex(kTimeout); }

    // The clone's connection data are the source's.
    const std::string& DBCloneHost() const { return DBWorkHost; }
    const std::string& DBClonePort() const { return DBWorkPort; }
    const std::string& DBCloneFBVerNum() const { return DBWorkFBVerNum; }
    const std::string& DBCloneUserName() const { return DBWorkUserName; }
    const std::string& DBClonePassword() const { return DBWorkPassword; }
    const std::string& DBCloneCharSet() const { return DBWorkCharSet; }

    // Adds the program's inbound firewall rule when none is registered; always True.
    bool CheckFirewall();
    // Remembers the role's attached services that are stopped now and those
    // this tool asked to stop; always True.
    bool ServicesAddFrom(TDBSysInfo* rfDBSysInfo);
    bool ServicesAdd();
    // Starts the remembered stopped services (each through the service start
    // loop); True when all of them run. One that does not stays stopped for
    // a later call, and ServicesRestarted says why.
    bool ServicesStart();
    // The same for the services that pass: those that do not stay as they are.
    bool ServicesStart(const std::function<bool(const std::string& name)>& which);
    // "Service=<name> <state>" a line each: the state the last start left,
    // and a service gone from the list as such; lfStoppedOnly: only those
    // that do not run.
    std::string StoppedServicesToStr(bool lfStoppedOnly) const;
    // Why each remembered service does not run now, a text each in the
    // program's words (the name on one line): gone from the list, refused by
    // the manager, ended by itself or in another state. Empty when all run.
    std::vector<std::string> ServicesNotRunning() const;
    // The number of different existing files among the source, renamed, copy and new roles.
    int GetDBDoubleCount() const;
    // Closes the connections of the five roles with a file; the result means nothing.
    int Disconnet();

    // folder + name + cfSuffix + extension ("D/N.E" -> "D/N_clone.E"); empty for an empty name.
    static std::string RoleFile(const std::string& cfFile, const std::string& cfSuffix,
                                T_FileName::Style style = T_FileName::kNative);

    // How many seconds one start of a service may take to run (tests shorten it).
    int ServiceStartPolls = 10;
    // Starts of one service at most, a second apart, while the manager's
    // refusal may pass.
    static constexpr int kServiceStartAttempts = 3;

private:
    static constexpr int kAliasBase = 0;
    static constexpr int kFirebirdNum = 1;
    static constexpr int kClientDepId = 2;
    static constexpr int kTimeout = 3;

    void LoadDatabaseList();
    // The warnings of ArgumentWarnings, logged.
    void WarnUnknownArguments();
    const TServiceRestart* LastStart(const std::string& name) const;
    std::string GetDepGUID();
};

// The one parameter object of the program; null outside its life.
extern TParam* rcParam;

// Creates rcParam and frees it when it goes (the main block holds one for
// the program's life, a test one per test).
class TParamScope {
public:
    explicit TParamScope(std::vector<std::string> args = {}, const std::string& executablePath = "");
    ~TParamScope();
    TParamScope(const TParamScope&) = delete;
    TParamScope& operator=(const TParamScope&) = delete;
    TParam& operator*() const { return *param_; }
    TParam* operator->() const { return param_.get(); }

private:
    std::unique_ptr<TParam> param_;
};
