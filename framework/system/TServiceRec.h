#pragma once
// One Windows service as the service functions report it, and the types of
// its state, start type and service type (in the order and with the
// ordinals of the service control manager).
#include <set>
#include <string>

enum class TJclServiceState {
    ssUnknown,
    ssStopped,
    ssStartPending,
    ssStopPending,
    ssRunning,
    ssContinuePending,
    ssPausePending,
    ssPaused
};

// The ordinal is the registry's "Start" value.
enum class TJclServiceStartType { sstBoot, sstSystem, sstAuto, sstDemand, sstDisabled };

enum class TJclServiceType {
    stKernelDriver,
    stFileSystemDriver,
    stAdapter,
    stRecognizerDriver,
    stWin32OwnProcess,
    stWin32ShareProcess,
    stInteractiveProcess
};
using TJclServiceTypes = std::set<TJclServiceType>;

// What the manager's answer to a stop or start means for another attempt
// (T_Service::Refusal decides it from the record's ErrorCode).
enum class TServiceRefusal {
    srNone,         // nothing refused: the state the service reaches tells the rest
    srWorthWaiting, // the service is on its way, or the reason may pass: a later attempt may get through
    srForGood       // no waiting changes it: trying again is useless
};

struct TServiceRec {
    // The Name of a service that a look-up by name did not find.
    static constexpr const char* kNotFound = "none";

    std::string Proc; // the command line as the manager keeps it
    std::string Name; // kNotFound when a look-up by name found nothing
    TJclServiceState State = TJclServiceState::ssUnknown;
    std::string DisplayName;
    std::string Description;
    std::string ObjectName;
    TJclServiceStartType StartType = TJclServiceStartType::sstBoot;
    TJclServiceTypes ServiceType;
    std::string Error; // failure of the last stop or start request, as shown
    // The Windows error number (framework/platform/SystemError.h) the manager
    // refused that request with, or would not give its list with (the request
    // was then never sent; Error says so); 0 when it took it.
    int ErrorCode = 0;
    // The service's own process while it is not stopped; 0 otherwise. What
    // tells apart two services that run one program.
    int ProcessId = 0;

    // A look-up found the service: by name (Name is not kNotFound), or by
    // its command line (Name is not empty).
    bool Found() const { return !Name.empty() && Name != kNotFound; }
};
