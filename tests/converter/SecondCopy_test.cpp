#include "tests/converter/InstalledConvertor.h"

using testsupport::HelperProcess;
using SecondCopy = InstalledConvertor;

// Without a display the title's lock alone refuses the second copy.
TEST_F(SecondCopy, RefusedWithoutADisplayWhileAnotherCopyHoldsTheTitle) {
    const std::vector<std::string> env = {MachineRootEnv(), "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    {
        HelperProcess first = HelperProcess::Helper("instance", {kApplicationTitle}, env);
        ASSERT_TRUE(first.WaitReady());
        EXPECT_EQ(Run(env), 1);
        EXPECT_EQ(Messages().back(), RefusalLine());
        EXPECT_TRUE(first.Running());
    }
    // Not refused: without "/RUN" it goes on to its window, which needs a display.
    EXPECT_EQ(Run(env), interactive::kExitNoDisplay);
    EXPECT_EQ(Run(env), interactive::kExitNoDisplay); // a copy that ended leaves nothing behind that blocks
}

// A lock that cannot be made (its folder is a file) is an error of its own,
// not a second copy: exit code 2 and a line that says what is wrong.
TEST_F(SecondCopy, ALockThatCannotBeMadeIsAnErrorNotASecondCopy) {
    const std::vector<std::string> env = {MachineRootEnv(), "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    std::filesystem::create_directories(root_.path() + "/run");
    testsupport::WriteBytes(root_.path() + "/run/lock", "a file where the lock folder belongs");
    EXPECT_EQ(Run(env), 2);
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().starts_with("Error: T_Appl.TerminateSecondWindow: Не удалось создать файл блокировки "
                                            "запуска " +
                                            root_.path() + "/run/lock/"))
        << messages.back();
    EXPECT_NE(messages.back(), RefusalLine());
}
