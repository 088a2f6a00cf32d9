#pragma once
// dbconvertor copied into <tmp>/Tovan/Convertor/ with its own machine root,
// run as a child, its day's log read back.
#include "converter/ConverterInfo.h"
#include "tests/framework/system/SystemFixture.h"
#include "framework/system/T_Appl.h"
#include "tests/support/HelperProcess.h"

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
    std::string RefusalLine() const {
        return std::string("Info: T_Appl.TerminateSecondWindow: Блокировка запуска второй копии программы \"") +
               kApplicationTitle + "\"";
    }
};
