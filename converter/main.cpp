#include "converter/ConverterInfo.h"
#include "converter/DownloadServerSetting.h"
#include "framework/FrameworkStartup.h"
#include "framework/log/FuncsLog.h"
#include "framework/params/T_Param.h"
#include "framework/system/T_Appl.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    FrameworkStartup startup;
    T_Appl::SetApplicationTitle(kApplicationTitle);
    T_Appl::TerminateSecondWindow();
    std::vector<std::string> args(argv + 1, argv + argc);
    T_Param param(args);
    WriteLog(std::string(64, '-'));
    WriteLog(std::string(kApplicationTitle) + " " + param.cApplicationVersion());
    ApplyDownloadServerEnvironment();
    std::printf("%s %s\nLogs: %sLogs/\n", kApplicationTitle, param.cApplicationVersion().c_str(),
                GetProgramDir().c_str());
    return 0;
}
