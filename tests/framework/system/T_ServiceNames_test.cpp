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

// Only a stop or start the manager itself refused for good is: a busy or
// running service may still come round, and a failed read of the manager's
// list is no answer to a request.
TEST(ServiceNames, RequestsRefusedForGood) {
    const struct {
        const char* error;
        bool refused;
    } cases[] = {
        {"Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 1058.\r\nThe service cannot be started", true},
        {"Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 1060.\r\n", true},
        {"Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 2.\r\n", true},
        {"Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 193.\r\n", true},
        {"Error: T_Service.ServiceStop: NtSvc.Stop(False): System Error.  Code: 5.\r\nAccess is denied.", true},
        {"Error: T_Service.ServiceStop: NtSvc.Stop(False): System Error.  Code: 1061.\r\n", false},
        {"Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 1056.\r\n", false},
        {"Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 1053.\r\n", false},
        {"Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 10580.\r\n", false},
        {"Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 1058", false}, // cut short
        {"Error: ServiceStart: ScManager.Refresh(True): System Error.  Code: 5.\r\n", false},
        {"", false}};
    for (const auto& c : cases) {
        TServiceRec rec;
        rec.Error = c.error;
        EXPECT_EQ(T_Service::RequestRefused(rec), c.refused) << c.error;
    }
}
