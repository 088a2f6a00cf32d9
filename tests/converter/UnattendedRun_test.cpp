// "dbconvertor /RUN" installed in a temporary layout: its exit code tells a
// refused or failed run from a finished one.
#include "tests/converter/InstalledConvertor.h"

using testsupport::HelperProcess;
using UnattendedRun = InstalledConvertor;

TEST_F(UnattendedRun, ARefusedRunEndsWithANonZeroCode) {
    HelperProcess program({layout_.executable, "/run"}, {MachineRootEnv(), "DISPLAY="});
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(60)), 2);
    // The reason spans lines of its own.
    EXPECT_TRUE(Logged("Info: TDBConvertor.GetCanDoConvert: Оптимизация БД (B/R) недоступна. "));
    EXPECT_TRUE(Logged("Нет подключения к БД \"Исходная\". "));
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) остановлена."));
}

// A delay that is no number is refused before the run is tried at all.
TEST_F(UnattendedRun, ADelayThatIsNoNumberRefusesTheRunBeforeItsChecks) {
    HelperProcess program({layout_.executable, "/run", "timeout=abc"}, {MachineRootEnv(), "DISPLAY="});
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(60)), 2);
    EXPECT_TRUE(Logged("Error: unattended.Run: Операция не начата. "));
    EXPECT_TRUE(Logged("Значение \"abc\" параметра timeout (в командной строке) не читается: задержка задается целым "
                       "числом секунд от 0 до 2147483. "));
    EXPECT_FALSE(Logged("Info: TDBConvertor.GetCanDoConvert: Оптимизация БД (B/R) недоступна. "));
}
