#pragma once
// One Firebird server of the machine: a service named "FirebirdServer" +
// instance, with what its executable and its "firebird.conf" tell: the
// instance, the server's folder, version and TCP port. It stops and starts
// its service with patient retries, moves its server to another port, removes
// a service that this tool installed together with its kit, and answers
// version questions. The service list (TFirebird) owns the items.
#include "framework/system/TServiceRec.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class IMainThread;

class TFirebirdItem {
public:
    // Declared for the windows' sake; no operation uses them.
    std::string CmdText;
    std::string FileFBClientInst;

    int Index = 0;
    std::string ServiceName;
    std::string DisplayName;
    // The command line as registered: the executable, quoted or not, then its arguments.
    std::string FileName;
    std::string ServiceStartName;
    TJclServiceStartType ServiceStartType = TJclServiceStartType::sstDemand;
    // A snapshot: set when the list is read and after each stop or start attempt.
    TJclServiceState ServiceState = TJclServiceState::ssUnknown;
    std::string FirebirdInstance;
    // The folder of the server executable, with trailing delimiter (bin/ for 2.5 kits).
    std::string FirebirdDir;
    // e.g. "3.0.11.33637"; empty when the executable is missing.
    std::string FirebirdVer;
    // As firebird.conf has it; empty means the default 3050.
    std::string FirebirdPort;
    bool ServiceNeedOn = false;
    // The last error text of a stop, a start or a port change.
    std::string MsgError;
    // The last start was refused for good (a disabled service, a missing
    // program, ...): it was not tried again, MsgError says why.
    bool StartRefused = false;

    // The pause between stop and start attempts (100 ms, later 10 s); tests
    // give one that does not wait for real.
    std::function<void(std::chrono::milliseconds)> Pause;
    // One-second polls the service manager waits within one attempt.
    int PollSeconds = 10;

    // Fills FirebirdDir, FirebirdInstance, FirebirdVer and FirebirdPort.
    void LoadPropety();

    // The service is stopped / running; up to twelve attempts, one only when
    // the manager refuses for good (T_Service::Refusal).
    bool ServiceStop();
    bool ServiceStart();
    // Writes the start type; ServiceStartType follows when it was written.
    bool ServiceStartTypeSet(TJclServiceStartType rfStartType);

    // A server that this program disables because a conversion failed carries
    // a mark of ours in its service's key: the value kFailedRunMark, holding
    // the start type it had before. The next conversion that needs the server
    // enables it again with that start type; a server disabled without the
    // mark was disabled by someone else, and is left so. The mark goes with
    // the key when the service is removed. It is written before the service
    // is disabled and removed after it is enabled again, so whatever cuts the
    // program off in between, a disabled service never lacks the mark it
    // should have; a mark on an enabled service means nothing.
    // (TFirebirdItemDisable.cpp)
    static constexpr const char* kFailedRunMark = "DisabledByDbconvertor";
    // The service is disabled now, as the service manager has it.
    bool DisabledNow() const;
    // The start type the mark holds; nullopt without a (readable) mark.
    std::optional<TJclServiceStartType> FailedRunMark() const;
    // Disabled after a failed conversion: marked with the start type it has
    // now, then disabled. A service disabled already keeps its mark, or its
    // lack of one. A refusal is logged; the summaries read the service's
    // start type afterwards.
    void DisableAfterFailure();
    // Enabled again with the start type its mark holds, then the mark
    // removed (logged). False, with the reason in MsgError, when not.
    bool EnableAfterFailure(TJclServiceStartType rfStartType);
    // Removes a mark that no longer means anything (the service is enabled,
    // or its start type is the administrator's); a mark that stays is logged.
    void ForgetFailedRunMark();
    // Why a disabled server is not used, and what the administrator does.
    static std::string DisabledText(const std::string& displayName);
    // The name the user knows the service by: its display name, if any.
    std::string Named() const;

    // Moves the server to the port (empty: 3050): the service is stopped, the
    // port line of firebird.conf replaced and the service started again when
    // it was running. False, with the reason in MsgError and the log, for a
    // port that is no number 1-65535, a service that would not stop, a
    // firebird.conf that is missing or cannot be written, or a failed restart.
    bool SetPort(const std::string& cfPort);

    // Removes a service this tool installed ("...vok" instances) through the
    // kit's instsvc, then its kit folder when that lies under the kits' base
    // folder. The service must be stopped and gone before anything is deleted.
    bool ServiceUninstall();

    // Older than 2.5.7 (logged). Throws text::EConvertError for a version
    // that does not begin with a dotted number.
    bool IsArchaicFirebird();
    // The system folder's client library / gds32 library is older than the server.
    bool IsArchaicFBClient();
    bool IsArchaicGDS32();

    // 0 without a version, else its first digit. Throws text::EConvertError
    // when the version begins with anything else.
    int FBNum() const;
    // The product's client library of the server's version, fetched when it is
    // not there yet; empty when it cannot be had.
    std::string FBClient(IMainThread* mainThread = nullptr) const;

    // firebird.conf beside the executable, else one folder up; empty when neither exists.
    std::string ConfFile() const;
    // The executable named by FileName: the text before the first switch "-s"
    // (outside quotes, after a blank), trimmed and unquoted.
    std::string Executable() const;

private:
    // Twelve attempts each, one only when the manager refuses for good.
    static constexpr int kAttempts = 12;
    bool StopAttempts();
    bool StartAttempts();
    // The pause after attempt n (from 1): 100 ms after the first two, 10 s later.
    static std::chrono::milliseconds AttemptPause(int attempt);
    // The mark's registry key string.
    std::string FailedRunMarkKey() const;
    void Wait(std::chrono::milliseconds ms) const;
    // The system folder's file (a name, given back as its path) is older than
    // the server, by major.minor.release.
    bool SystemFileArchaic(std::string& file, std::string& fileVersion) const;
};

// (a * 1000 + b) * 1000 + c of "a.b.c..." (a part without a following "."
// counts 0). Throws text::EConvertError for a part that is no number.
long long FirebirdVersionValue(const std::string& version);
