/*
 * Two helper processes, each with eight threads, write registry values at once; the parent then
 * reads every value back to show that no write was lost between processes or threads.
 */
#include "framework/system/T_RegWin.h"

#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/FbInstance.h"
#include "tests/support/HelperProcess.h"

#include <future>

class RegistryConcurrencyTest : public MachineRootTest {};

TEST_F(RegistryConcurrencyTest, TwoProcessesOfEightThreadsLoseNoWrite) {
    constexpr int kThreads = 8, kCount = 40;
    const std::string n = std::to_string(kThreads), c = std::to_string(kCount);
    std::string ownOutput, otherOutput;
    const std::string writer = testsupport::TestHelperPath();
    // The second writer runs on its own thread, so both processes write at the same time.
    auto other = std::async(std::launch::async, [&] {
        return testsupport::RunProgram(writer, {"registry-writer", "B", n, c}, {}, "", otherOutput);
    });
    // The first writer runs to its end here, and only then does other.get() wait for the second.
    ASSERT_EQ(testsupport::RunProgram(writer, {"registry-writer", "A", n, c}, {}, "", ownOutput), 0) << ownOutput;
    ASSERT_EQ(other.get(), 0) << otherOutput;

    std::vector<std::string> shared;
    ASSERT_TRUE(T_RegWin::ListValName("HKEY_LOCAL_MACHINE\\SOFTWARE\\Load\\Shared\\", shared));
    // Each of the 16 threads writes 40 names under Shared: 640 in all.
    EXPECT_EQ(shared.size(), size_t{2 * kThreads * kCount});
    for (const char* tag : {"A", "B"})
        for (int t = 0; t < kThreads; ++t) {
            const std::string who = std::string(tag) + "_" + std::to_string(t);
            for (int i = 0; i < kCount; ++i) {
                // Each writer's own key holds V0 to V39, each with its own index as value.
                EXPECT_EQ(T_RegWin::ValIntGet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Load\\" + who + "\\V" + std::to_string(i)),
                          i);
                EXPECT_EQ(
                    T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Load\\Shared\\" + who + "_" + std::to_string(i)),
                    who);
            }
        }
}
