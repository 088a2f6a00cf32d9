#pragma once
// dbconvertor copied into <tmp>/Tovan/Convertor/ with its own machine root,
// run as a child, its day's log read back.
#include "converter/ConverterInfo.h"
#include "converter/ui/InteractiveRun.h"
#include "framework/platform/TopWindows.h"
#include "framework/system/T_Appl.h"
#include "tests/framework/system/SystemFixture.h"
#include "tests/support/HelperProcess.h"

#include <chrono>
#include <thread>

class InstalledConvertor : public SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        std::filesystem::copy_file(DBC_CONVERTOR, layout_.executable);
    }
    std::string MachineRootEnv() const { return "TOVAN_MACHINE_ROOT=" + root_.path(); }
    // Runs the program to its end; its exit status.
    std::optional<int> Run(std::vector<std::string> env) {
        testsupport::HelperProcess program({layout_.executable}, std::move(env));
        return program.WaitExit();
    }
    // Runs the program without "/RUN" on the test's display: its main window
    // is asked to close as soon as it is there. The exit status.
    std::optional<int> RunWindowed(std::vector<std::string> env) {
        testsupport::HelperProcess program({layout_.executable}, std::move(env));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (program.Running() && platform::RequestCloseWindows(program.pid()) == 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return program.WaitExit();
    }
    std::string RefusalLine() const {
        return std::string("Info: T_Appl.TerminateSecondWindow: Блокировка запуска второй копии программы \"") +
               kApplicationTitle + "\"";
    }
};
