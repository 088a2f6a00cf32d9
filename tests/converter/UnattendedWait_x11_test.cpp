// The unattended run waits while a window of the product's update program is
// open, and goes on once it has closed; a termination signal ends the wait.
#include "tests/converter/InstalledConvertor.h"

#include <csignal>
#include <optional>
#include <thread>

using testsupport::HelperProcess;

namespace {

class UnattendedWait : public InstalledConvertor {
protected:
    // The update program's window open, and `dbconvertor /RUN` waiting for it.
    void StartWaiting() {
        window_.emplace(HelperProcess::Helper("window", {"Тован.Обновление"}));
        ASSERT_TRUE(window_->WaitReady());
        program_.emplace(std::vector<std::string>{layout_.executable, "/RUN"},
                         std::vector<std::string>{MachineRootEnv()});
        const std::string waiting =
            "Info: T_Appl.WaitFinish: Ожидается завершение работы программы \"Тован.Обновление\"";
        for (int i = 0; i < 200 && !Logged(waiting); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Logged(waiting));
        EXPECT_FALSE(Logged("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) остановлена."));
    }

    std::optional<HelperProcess> window_;
    std::optional<HelperProcess> program_;
};

} // namespace

TEST_F(UnattendedWait, TheRunWaitsForTheUpdateWindowToClose) {
    ASSERT_NO_FATAL_FAILURE(StartWaiting());
    EXPECT_TRUE(program_->Running());

    std::string res;
    ASSERT_EQ(T_Appl::Terminate(static_cast<uint32_t>(window_->pid()), 10000, res), taClean);
    // The next check, 6 s later, finds no window; the run (without a database) is refused.
    EXPECT_EQ(program_->WaitExit(std::chrono::seconds(30)), 2);
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) остановлена."));
    EXPECT_FALSE(Logged("Info: T_Appl.WaitFinish: Программа завершена по таймауту"));
}

// SIGTERM while the run waits for the window: the wait ends at once, the run
// is not begun and the program exits as refused, the window still open.
TEST_F(UnattendedWait, ASignalEndsTheWaitAndTheProgramExitsAsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartWaiting());

    ::kill(program_->pid(), SIGTERM);

    EXPECT_EQ(program_->WaitExit(std::chrono::seconds(5)), 2);
    EXPECT_TRUE(window_->Running());
    EXPECT_TRUE(Logged("Error: unattended.Run: Операция не начата: ожидание перед ней прервано сигналом SIGTERM"));
    EXPECT_FALSE(Logged("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) остановлена."));
}
