#include "framework/system/T_Service.h"

#include <gtest/gtest.h>

using S = TJclServiceState;
using T = TJclServiceStartType;

TEST(ServiceNames, StatesAndStartTypesByNameAndBack) {
    EXPECT_EQ(T_Service::ServiceStateList(),
              "Unknown,Остановлена,SERVICE_START_PENDING,SERVICE_STOP_PENDING,"
              "Выполняется,SERVICE_CONTINUE_PENDING,SERVICE_PAUSE_PENDING,SERVICE_PAUSED");
    EXPECT_EQ(T_Service::ServiceStartTypeList(), "Автоматически,Вручную,Отключена");
    EXPECT_EQ(T_Service::ServiceStartTypeToStr(T::sstDisabled), "Отключена");
    EXPECT_EQ(T_Service::ServiceStateToStr(S::ssRunning), "Выполняется");

    const struct {
        const char* text;
        S state;
    } states[] = {{"SERVICE_PAUSE_PENDING", S::ssPausePending},
                  {"service_stop_pending", S::ssStopPending}, // Latin letters ignore case
                  {"Остановлена", S::ssStopped},
                  {"ОСТАНОВЛЕНА", S::ssUnknown}, // Cyrillic ones do not
                  {"Paused", S::ssUnknown},
                  {"", S::ssUnknown}};
    for (const auto& c : states)
        EXPECT_EQ(T_Service::ServiceStateByName(c.text), c.state) << c.text;

    const struct {
        const char* text;
        T type;
    } types[] = {{"Вручную", T::sstDemand},
                 {"вручную", T::sstDisabled},
                 {"BOOT", T::sstBoot},
                 {"Автоматически", T::sstAuto},
                 {"whatever", T::sstDisabled}};
    for (const auto& c : types)
        EXPECT_EQ(T_Service::ServiceStartTypeByName(c.text), c.type) << c.text;
}

// What a refused stop or start means, by its code (and, for a start refused
// as already running, the state the service was in): only the manager's
// refusals that no waiting changes are for good; a busy or running service
// (a stop or start pending) and a reason not known to last may still come
// round; a request taken refused nothing, and a text without a code is no
// refusal either.
TEST(ServiceNames, RefusalsByTheirCode) {
    using R = TServiceRefusal;
    using S = TJclServiceState;
    const struct {
        int code;
        R refusal;
        S state = S::ssUnknown;
    } cases[] = {{1058, R::srForGood},                              // disabled
                 {1060, R::srForGood},                              // not installed
                 {2, R::srForGood},                                 // its program missing
                 {3, R::srForGood},                                 // its program's folder missing
                 {193, R::srForGood},                               // no program
                 {1063, R::srForGood},                              // the service host missing
                 {1069, R::srForGood},                              // its account cannot log on
                 {5, R::srForGood},                                 // no right to control it
                 {123, R::srForGood},                               // a malformed name
                 {1056, R::srForGood, S::ssPaused},                 // paused: only a continue would run it
                 {1056, R::srForGood, S::ssPausePending},           // on its way to paused
                 {1056, R::srWorthWaiting},                         // already running: a stop still pending
                 {1056, R::srWorthWaiting, S::ssStopPending},       // the same, seen so
                 {1056, R::srWorthWaiting, S::ssContinuePending},   // on its way back to running
                 {1061, R::srWorthWaiting},                         // busy: a stop or start pending
                 {1053, R::srWorthWaiting},                         // no answer in time
                 {1359, R::srWorthWaiting},                         // the supervisor's own failure
                 {10580, R::srWorthWaiting},
                 {0, R::srNone},
                 {0, R::srNone, S::ssPaused}};
    for (const auto& c : cases) {
        TServiceRec rec;
        rec.ErrorCode = c.code;
        rec.State = c.state;
        EXPECT_EQ(T_Service::Refusal(rec), c.refusal) << c.code << " in state " << static_cast<int>(c.state);
    }
    TServiceRec textOnly;
    textOnly.Error = "Error: ServiceStart: ScManager.Refresh(True): System Error.  Code: 5.\r\nAccess is denied.";
    EXPECT_EQ(T_Service::Refusal(textOnly), R::srNone);
}
