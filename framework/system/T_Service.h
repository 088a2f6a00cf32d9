#pragma once
// Windows services: one service read into a TServiceRec by name or by its
// command line; stop and start as requests followed by polling the state
// once a second; start type, description, installation and removal through
// the service's registry key; the display names of states and start types.
// Stop and start report through the record's Error ("... Code: <n>. ...")
// and never throw; the registry writers log and return False.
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
    // The first service whose command line contains cfAppl.
    static TServiceRec ServiceByAppl(const std::string& cfAppl);

    // A stop or start the manager refuses for good (platform::RefusedForGood:
    // a disabled service, one not installed, a missing program, no right to
    // control it) returns at once, without the wait.
    // lfTaskkill: an emergency stop that ends process ifPID instead of asking
    // the manager. ifTimeOut: seconds to poll for the stopped state.
    static TServiceRec ServiceStop(const std::string& cfName, uint32_t ifPID, bool lfTaskkill, int ifTimeOut);
    static TServiceRec ServiceStart(const std::string& cfName, int ifTimeOut);
    // The stop or start that rec reports was refused for good: trying again
    // changes nothing; rec.Error says why.
    static bool RequestRefused(const TServiceRec& rec);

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
