#include "tests/converter/InstalledConvertor.h"

#include <algorithm>

using testsupport::HelperProcess;
using SecondCopy = InstalledConvertor;

// A window titled as the program (another copy, of another machine root even)
// refuses the start; the first copy goes on.
TEST_F(SecondCopy, RefusedWhileAWindowHasTheProgramTitle) {
    HelperProcess window = HelperProcess::Helper("window", {kApplicationTitle});
    ASSERT_TRUE(window.WaitReady());
    EXPECT_EQ(Run({MachineRootEnv()}), 1);
    const auto m = Messages();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[m.size() - 2],
              std::string("Info: T_Appl.WindowByTitle: Найдено запущенное приложение \"") + kApplicationTitle + "\"");
    EXPECT_EQ(m.back(), RefusalLine());
    EXPECT_TRUE(window.Running());

    std::string res;
    EXPECT_EQ(T_Appl::Terminate(static_cast<uint32_t>(window.pid()), 10000, res), taClean);
    // Now it starts: its main window opens, and closing it ends the program.
    EXPECT_EQ(RunWindowed({MachineRootEnv()}), 0);
    const auto shown = Messages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Info: TDBConvertor.DoLoad: Подключениe к БД \"Исходная\""),
              shown.end());
}

TEST_F(SecondCopy, RefusedWithADisplayWhileAnotherCopyHoldsTheTitle) {
    HelperProcess first = HelperProcess::Helper("instance", {kApplicationTitle}, {MachineRootEnv()});
    ASSERT_TRUE(first.WaitReady());
    EXPECT_EQ(Run({MachineRootEnv()}), 1);
    EXPECT_EQ(Messages().back(), RefusalLine());
}
