#include "tests/converter/InstalledConvertor.h"

using testsupport::HelperProcess;
using SecondCopy = InstalledConvertor;

// Without a display the title's lock alone refuses the second copy.
TEST_F(SecondCopy, RefusedWithoutADisplayWhileAnotherCopyHoldsTheTitle) {
    const std::vector<std::string> env = {MachineRootEnv(), "DISPLAY="};
    {
        HelperProcess first = HelperProcess::Helper("instance", {kApplicationTitle}, env);
        ASSERT_TRUE(first.WaitReady());
        EXPECT_EQ(Run(env), 1);
        EXPECT_EQ(Messages().back(), RefusalLine());
        EXPECT_TRUE(first.Running());
    }
    EXPECT_EQ(Run(env), 0);
    EXPECT_EQ(Run(env), 0); // a copy that ended leaves nothing behind that blocks
}
