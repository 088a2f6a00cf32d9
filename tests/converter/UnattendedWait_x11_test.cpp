// The unattended run waits while a window of the product's update program is
// open, and goes on once it has closed.
#include "tests/converter/InstalledConvertor.h"

#include <thread>

using testsupport::HelperProcess;
using UnattendedWait = InstalledConvertor;

TEST_F(UnattendedWait, TheRunWaitsForTheUpdateWindowToClose) {
    HelperProcess window = HelperProcess::Helper("window", {"Тован.Обновление"});
    ASSERT_TRUE(window.WaitReady());
    HelperProcess program({layout_.executable, "/RUN"}, {MachineRootEnv()});
    const std::string waiting = "Info: T_Appl.WaitFinish: Ожидается завершение работы программы \"Тован.Обновление\"";
    for (int i = 0; i < 200 && !Logged(waiting); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Logged(waiting));
    EXPECT_TRUE(program.Running());
    EXPECT_FALSE(Logged("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) остановлена."));

    std::string res;
    ASSERT_EQ(T_Appl::Terminate(static_cast<uint32_t>(window.pid()), 10000, res), taClean);
    // The next check, 6 s later, finds no window; the run (without a database) is refused.
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(30)), 2);
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) остановлена."));
    EXPECT_FALSE(Logged("Info: T_Appl.WaitFinish: Программа завершена по таймауту"));
}
