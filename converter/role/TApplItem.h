#pragma once
// One program attached to a role's database, as the server's monitoring table
// reports it: its process id and process path, whether it is attached now,
// and, when a service stands behind it, that service's name, state and what
// this tool did to it. The role (TDBSysInfo) creates and owns the items.
#include "framework/system/TServiceRec.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class TApplItem {
public:
    TApplItem(int ifIndex, uint32_t ifPID, std::string cfProcess, std::string cfAddress = "");

    int Index = 0;
    uint32_t REMOTE_PID = 0;
    // The process path as the server reports it (the client's executable).
    std::string REMOTE_PROCESS;
    // The client's address as the server saw it; empty for a local attachment
    // without a network protocol.
    std::string REMOTE_ADDRESS;
    bool IsActive = false;
    // Set once, kept after the process has gone.
    bool IsService = false;
    std::string ServiceName;
    TJclServiceState ServiceState = TJclServiceState::ssUnknown;
    // This tool stopped the service; it is to run again. Never cleared.
    bool ServiceNeedOn = false;
    // The last failed stop or start of the service; a later success keeps it.
    std::string MsgError;
    // Its Windows error number, as TServiceRec::ErrorCode.
    int MsgErrorCode = 0;
    // What the manager's answer to the last ServiceStop call meant
    // (T_Service::Refusal); srNone when that call sent nothing.
    TServiceRefusal StopRefusal = TServiceRefusal::srNone;
    // One-second polls a service stop or start waits for its state.
    int PollSeconds = 10;

    std::string StateToStr() const;

    // Stops the item's service when it is an active service that is not
    // stopped (True and nothing done otherwise). lfTaskkill ends its process
    // instead of asking the service manager.
    bool ServiceStop(bool lfTaskkill);
    // Starts the service again when this tool stopped it and it is not
    // running: up to attempts starts kStartPause apart (pause makes the
    // pause; empty: a real sleep), as the service start loop makes them.
    // False when it does not run, MsgError saying why.
    bool ServiceStart(int attempts = 1, const std::function<void(std::chrono::milliseconds)>& pause = {});
    static constexpr std::chrono::milliseconds kStartPause{10000};
    // Ends the item's process (and those below it) when it is a verified
    // local program and not a service; whether it was ended.
    bool ApplClose();

    // The attachment came from this machine: no network address, or a
    // loopback one.
    bool IsLocal() const { return LocalAddress(REMOTE_ADDRESS); }
    // An address as the monitoring table gives it ("127.0.0.1/40512"): empty
    // or loopback.
    static bool LocalAddress(const std::string& cfAddress);
    // The process may be signalled: a local attachment, not our own process,
    // and the running executable of the id is the program the server reported
    // (a reused id or a remote client's id is never signalled).
    bool ProcessVerified() const;
    // Asks the verified process to close and kills it after Timeout ms; False
    // (logged) when the process is not verified or could not be ended.
    bool Terminate(int Timeout);
};
