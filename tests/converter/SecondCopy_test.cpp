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
