#pragma once
// The machine's Firebird servers: every service whose name begins with
// "FirebirdServer", as TFirebirdItem objects the list owns (re-reading frees
// them, so references held elsewhere last only until then). On the list a
// server is found by major version or by port, a free port is found, and a
// server of a version is installed from its kit (fetched from the download
// server when it is not there) and registered as a service with the kit's
// own instsvc under an instance name of this tool ("V3vok"). The system-wide
// client is installed from the product client (TFirebirdSystemClient.cpp).
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/TFirebirdItem.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFirebirdAutoRefresh;
class TpFIBTransaction;

class TFirebird {
public:
    // Reads the services; IsMsAdmin from the process's rights (logged).
    TFirebird();
    ~TFirebird();
    TFirebird(const TFirebird&) = delete;
    TFirebird& operator=(const TFirebird&) = delete;

    // In the order the service manager lists them.
    std::vector<std::unique_ptr<TFirebirdItem>> Items;
    bool IsMsAdmin = false;
    // The reason text of the last CanInstall.
    std::string Msg;
    // Why the last ServiceInst failed, in words for the window (the log has
    // the same and more); empty after a success.
    std::string InstError;
    // The last ServiceInst stopped at the kit's administrator password: the
    // kit keeps its own, so nothing may be added to it (no product client
    // either). A kit fetched by that attempt was removed again.
    bool InstPasswordRefused = false;
    // Declared for the windows' sake; no operation uses them.
    std::string FBClientVer;
    std::string GDS32Ver;
    std::string FileFBClientInst;
    // Where the port search of a new installation begins. Tests move it off
    // 3050, which belongs to the machine's own server.
    std::string InstallFirstPort = fbconf::kDefaultPort;

    int Count() const { return static_cast<int>(Items.size()); }
    TFirebirdItem* Item(int i) const { return Items.at(static_cast<size_t>(i)).get(); }

    void Clear();
    // Clear, then one item per "FirebirdServer..." service.
    void LoadFirebirdServices();
    // The last LoadFirebirdServices could read the service list: an empty
    // list that could not be read tells nothing of the machine's servers.
    bool ServicesRead() const { return servicesRead_; }
    // Adds the service "FirebirdServer" + cfSvcName (without clearing); null when there is none.
    TFirebirdItem* LoadFirebirdService(const std::string& cfSvcName);
    TFirebirdItem* ItemsAdd(const std::string& cfName, const std::string& cfFileName, const std::string& cfDisplayName,
                            const std::string& cfStartName, TJclServiceState rfState, TJclServiceStartType rfStartType);

    // The last item of the major version, in any state; null when none. An
    // item whose version does not begin with a number matches none (warned).
    TFirebirdItem* FindByFBNum(int ifFBNum) const;
    // The item of the service; null when none is listed.
    TFirebirdItem* FindByService(const std::string& cfServiceName) const;
    // The item's major version; -1 (warned) when its version text does not
    // begin with a number.
    static int MajorOrNone(const TFirebirdItem& item);
    // The last running item on the port (empty means 3050 on both sides); null when none.
    TFirebirdItem* FindByPort(const std::string& cfPort) const;
    // The first port from cfPort (empty: 3050) upwards, 100 at most, that can
    // be listened on at 0.0.0.0; "-1" when none. Throws text::EConvertError
    // for a port text that is no number.
    std::string FindPortFree(const std::string& cfPort) const;

    // Whether a server of the version may be installed; the reason in Msg.
    bool CanInstall(const std::string& cfFBNum);
    // A server of the version is installed and registered as a service (for
    // 2.5 also the embedded kit is there). A server installed here has the
    // program's administrator password before it first serves; a kit fetched
    // for it whose password cannot be set is removed again. False with the
    // reason in InstError.
    bool ServiceInst(int ifFBNum);
    // The embedded 2.5 kit's folder, there or not.
    std::string EmbeddedFirebirdDir() const;

    // The folder of the installed server of the engine version of the database
    // behind the read transaction, looked up in a fresh list; empty when no
    // server of that version is listed. A version that cannot be read is
    // logged and then raises text::EConvertError.
    static std::string CurrentFirebirdDir(TpFIBTransaction* ARdTr);

    // Follows the listed services' states in a thread of its own, one pass
    // every AutoRefreshInterval, until none of them is between states
    // (neither running nor stopped); a follower already running is stopped
    // first. The thread never writes the items: the thread that uses the
    // list copies the last pass into them with ApplyAutoRefresh. ffNotify,
    // when given, is called on the follower's thread after each pass (to
    // post that call to the list's thread).
    void AutoRefresh(std::function<void()> ffNotify = {});
    std::chrono::milliseconds AutoRefreshInterval{1000};
    bool AutoRefreshRunning() const;
    // Stops the follower and waits for it; nothing when none runs.
    void StopAutoRefresh();
    // Copies the follower's last pass into the items still listed, found by
    // service name: command line, display name, account, state and start
    // type. An item whose service has left the service manager keeps its
    // values; its state becomes unknown and MsgError says that the service is
    // gone. True when a pass was there to copy.
    bool ApplyAutoRefresh();

    // The product client of the version when it is there, else empty.
    std::string FBClientFile(int ifFBNum) const;
    // The file-version text from its fifth character; empty for a missing file.
    static std::string FBClientVers(const std::string& cfFBFile);
    // The product client for the running server on the port; "none" when no
    // running server of version 2, 3 or 4 is on it.
    std::string FBClientByPort(const std::string& cfPort, IMainThread* mainThread = nullptr) const;
    // The same through a fresh list.
    static std::string DBLibraryByPort(const std::string& cfPort, IMainThread* mainThread = nullptr);

    // The system client of the version is in the system folder: the client
    // library under both its names and the message file, taken from the
    // product client (fetched when missing). Needs administrator rights;
    // lfUpdate has no effect. Throws text::EConvertError for a library whose
    // version text lacks its dotted parts. False with the reason in words in
    // SystClientError.
    bool SystFBClientInst(int ifFBNum, bool lfUpdate);
    std::string SystClientError;
    // The target library has the source's version (ifSegCount dotted parts
    // after ifOffset characters), replaced when it had not; a missing source
    // is nothing to do. A target in use is moved aside to "<target>_tmp".
    // lfX64 (Windows' file-system redirection) has no meaning here.
    static bool InstDll(const std::string& cfFileS, const std::string& cfFileT, int ifOffset, int ifSegCount,
                        bool lfX64);
    // The same for a message file, judged by its size class; a target in use fails.
    static bool InstFirebirdMsg(const std::string& cfFileS, const std::string& cfFileT, bool lfX64);

private:
    bool servicesRead_ = false;
    std::unique_ptr<TFirebirdAutoRefresh> autoRefresh_;

    // The kit is in its folder, fetched when missing (fetched says so); false
    // (logged, the reason added to InstError) when not.
    bool EnsureKit(const std::string& kitName, bool& fetched);
    // The reason of a failure, for InstError (the log has it already).
    void AddInstError(const std::string& text);
    // Logs the failure as ServiceInst's error and adds it to InstError.
    void InstFailed(const std::string& text);
    // Removes the kit folder this attempt fetched (logged; a folder left is
    // a failure for InstError).
    void RemoveFetchedKit(const std::string& kitDir);
    // The kit's SYSDBA gets the program's password before its server first
    // serves; false (logged, the reason added to InstError) when it could not.
    bool SetKitPassword(int ifFBNum, const std::string& kitDir);
    bool RegisterService(int ifFBNum, const std::string& kitDir);
};
