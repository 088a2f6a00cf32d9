#pragma once
// Windows services: one service read into a TServiceRec by name or by its
// command line; stop and start as requests followed by polling the state
// once a second; start type, description, installation and removal through
// the service's registry key; the display names of states and start types.
// Stop and start report through the record's Error (the text shown) and
// ErrorCode (the number callers decide by) and never throw; the registry
// writers log and return False.
#include "framework/system/TServiceRec.h"

#include <cstdint>
#include <string>

class T_Service {
public:
    T_Service() = delete;

    static TServiceRec ServiceByName(const std::string& cfName);
    // The last service whose command line begins with cfProc (Latin letters
    // compared without case).
    static TServiceRec ServiceByProcess(const std::string& cfProc);
    // The service that runs the process ifPID, among those whose command line
    // begins with cfProc (compared as ServiceByProcess does): the one whose
    // own process it is, else the one whose process is its nearest ancestor,
    // up to kAncestorLevels parents up. Name empty when none is: the process
    // only shares a service's program (one install, several services, or the
    // program started by hand), and is no service's.
    static TServiceRec ServiceOfProcess(const std::string& cfProc, uint32_t ifPID);
    static constexpr int kAncestorLevels = 4;
    // The first service whose command line contains cfAppl.
    static TServiceRec ServiceByAppl(const std::string& cfAppl);
    // The program of a service's command line: the text between its leading
    // quotes, or up to its first blank.
    static std::string ProgramOf(const std::string& cfCommandLine);

    // A stop or start the manager refuses for good (see Refusal) returns at
    // once, without the wait.
    // lfTaskkill: an emergency stop that ends process ifPID instead of asking
    // the manager. ifTimeOut: seconds to poll for the stopped state.
    static TServiceRec ServiceStop(const std::string& cfName, uint32_t ifPID, bool lfTaskkill, int ifTimeOut);
    static TServiceRec ServiceStart(const std::string& cfName, int ifTimeOut);
    // What the manager's answer to the stop or start that rec reports means
    // for another attempt, by rec.ErrorCode (a failure to read the manager's
    // list counts as its answer). srForGood: the service is disabled (1058)
    // or not installed (1060), its program is missing or is no program (2, 3,
    // 193), the service host is missing (1063), its account cannot log on
    // (1069), the caller may not control it (5), its name is malformed (123),
    // or it is paused (see Paused). srWorthWaiting: any other refusal: the
    // service is on its way (1056 already running, 1061 cannot take a control
    // now: a stop or start pending) or the reason is not known to last (1053
    // no answer in time, ...). srNone: nothing was refused. The one rule for
    // the run, the recovery, the role and the Firebird window.
    static TServiceRefusal Refusal(const TServiceRec& rec);
    // A start refused as "already running" (1056) by a service that is
    // paused or pausing: it runs again only when someone continues it, which
    // this program never asks; no start gets through, however long it waits.
    static bool Paused(const TServiceRec& rec);

    static bool ServiceStartTypeSet(const std::string& cfName, TJclServiceStartType rfStartType);
    // The service's registry key; a name with a backslash would name another
    // key (an empty one the whole Services key) and throws ERegistryException.
    static std::string ServiceKey(const std::string& cfName);
    // "nil" deletes the description.
    static bool ServiceDescriptionSet(const std::string& cfName, const std::string& cfDescription);
    // A service in a process of its own, started automatically, cfAppl its command line.
    static bool ServiceInstall(const std::string& cfName, const std::string& cfDisplayName,
                               const std::string& cfDescription, const std::string& cfObjectName,
                               const std::string& cfAppl);
    // Deletes the service's key with everything under it; True also when there was none.
    static bool ServiceUnInstall(const std::string& cfName);

    static std::string ServiceStateToStr(TJclServiceState rfState);
    // Upper-cased Latin letters compared; the last match wins; none: ssUnknown.
    static TJclServiceState ServiceStateByName(const std::string& cfState);
    static std::string ServiceStateList();
    static std::string ServiceStartTypeToStr(TJclServiceStartType rfStartType);
    // As ServiceStateByName over the five start types; none: sstDisabled.
    static TJclServiceStartType ServiceStartTypeByName(const std::string& cfStartType);
    // Automatic, manual, disabled: the choices a window offers.
    static std::string ServiceStartTypeList();
};
