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
