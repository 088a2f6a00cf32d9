#include "converter/servers/AdminCredentials.h"
#include "converter/ConverterInfo.h"
#include "converter/role/TParam.h"
#include "converter/run/InterruptedRun.h"
#include "converter/run/RunSignals.h"
#include "converter/run/UnattendedRun.h"
#include "converter/servers/DownloadServerSetting.h"
#include "framework/FrameworkStartup.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/TerminationSignals.h"
#include "framework/system/T_Appl.h"

#ifdef DBC_WITH_GUI
#include "converter/ui/InteractiveRun.h"
#endif

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before any thread exists: every later thread inherits the blocked
    // signals, and none reads the environment while the credentials leave it.
    platform::BlockTerminationSignals();
    admin::TakeFromEnvironment();
    FrameworkStartup startup;
    std::optional<platform::TerminationSignalThread> signals;
    try {
        signals.emplace(runsignals::Take);
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: main: ") + e.what());
        platform::UnblockTerminationSignals(); // the signals end the program as usual
    }
    T_Appl::SetApplicationTitle(kApplicationTitle);
    T_Appl::TerminateSecondWindow();
    // A run that a kill or a crash cut off is completed before anything else,
    // with the download server it may need for a missing client library.
    ApplyDownloadServerEnvironment();
    const InterruptedRun::Completion interrupted = InterruptedRun::CompleteAtStart();
    try {
        TParamScope param(std::vector<std::string>(argv + 1, argv + argc));
        if (param->ParamExists(TParam::kRunSwitch))
            return unattended::Run(*param);
#ifdef DBC_WITH_GUI
        // The windows' application lives inside; the parameters go after it.
        return interactive::Run(argc, argv, interrupted);
#else
        // A build without windows tells where it keeps its logs.
        std::printf("%s %s\nLogs: %sLogs/\n", kApplicationTitle, param->cApplicationVersion().c_str(),
                    GetProgramDir().c_str());
#endif
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: main: ") + e.what());
        return unattended::kExitRunFailed;
    }
    return 0;
}
