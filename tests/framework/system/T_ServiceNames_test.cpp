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

// What a refused stop or start means, by its code alone: only the manager's
// refusals that no waiting changes are for good; a busy or running service
// (a stop or start pending) and a reason not known to last may still come
// round; a request taken, or never sent because the manager's list could not
// be read, refused nothing.
TEST(ServiceNames, RefusalsByTheirCode) {
    using R = TServiceRefusal;
    const struct {
        int code;
        R refusal;
    } cases[] = {{1058, R::srForGood},      // disabled
                 {1060, R::srForGood},      // not installed
                 {2, R::srForGood},         // its program missing
                 {3, R::srForGood},         // its program's folder missing
                 {193, R::srForGood},       // no program
                 {5, R::srForGood},         // no right to control it
                 {123, R::srForGood},       // a malformed name
                 {1056, R::srWorthWaiting}, // already running: a stop still pending
                 {1061, R::srWorthWaiting}, // cannot take a control now: a stop or start pending
                 {1053, R::srWorthWaiting}, // no answer in time
                 {1359, R::srWorthWaiting}, // the supervisor's own failure
                 {10580, R::srWorthWaiting},
                 {0, R::srNone}};
    for (const auto& c : cases) {
        TServiceRec rec;
        rec.ErrorCode = c.code;
        EXPECT_EQ(T_Service::Refusal(rec), c.refusal) << c.code;
    }
    TServiceRec unread;
    unread.Error = "Error: ServiceStart: ScManager.Refresh(True): System Error.  Code: 5.\r\nAccess is denied.";
    EXPECT_EQ(T_Service::Refusal(unread), R::srNone);
}
