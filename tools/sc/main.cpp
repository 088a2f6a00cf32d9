// tovan-sc: the services of the emulated machine (TOVAN_MACHINE_ROOT) from
// the command line, through the same functions the program uses.
//   tovan-sc list
//   tovan-sc query <name>
//   tovan-sc start <name> [seconds to wait, default 30]
//   tovan-sc stop <name> [seconds to wait, default 30]
//   tovan-sc config <name> start= auto|demand|disabled
//   tovan-sc create <name> <command line> [display name] [description]
//   tovan-sc delete <name>
// Exit status 0 on success, 1 on failure (the error is printed), 2 on misuse.
#include "framework/FrameworkStartup.h"
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fputs("usage: tovan-sc list | query <name> | start <name> [seconds] | stop <name> [seconds]\n"
               "       | config <name> start= auto|demand|disabled | create <name> <command line> [display name]"
               " [description] | delete <name>\n",
               stderr);
    return 2;
}

void Print(const TServiceRec& rec) {
    std::printf("SERVICE_NAME: %s\n", rec.Name.c_str());
    if (rec.Name == "none")
        return;
    std::error_code ec;
    const platform::ServiceStatus status = platform::QueryServiceStatus_sys(rec.Name, ec);
    std::printf("DISPLAY_NAME: %s\n", rec.DisplayName.c_str());
    std::printf("STATE       : %s\n", T_Service::ServiceStateToStr(rec.State).c_str());
    std::printf("START_TYPE  : %s\n", T_Service::ServiceStartTypeToStr(rec.StartType).c_str());
    std::printf("BINARY_PATH : %s\n", rec.Proc.c_str());
    if (status.pid != 0)
        std::printf("PID         : %d\n", status.pid);
    if (status.exitCode != 0)
        std::printf("EXIT_CODE   : %d\n", status.exitCode);
}

// After a start or stop: the service as it is now, and the request's error.
int Report(const TServiceRec& rec) {
    Print(rec.Name == "none" ? rec : T_Service::ServiceByName(rec.Name));
    if (rec.Error.empty())
        return 0;
    std::fprintf(stderr, "%s\n", rec.Error.c_str());
    return 1;
}

int Seconds(const std::vector<std::string>& args, size_t index) {
    return args.size() > index ? std::atoi(args[index].c_str()) : 30;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    FrameworkStartup startup;
    const std::string& cmd = args[0];
    if (cmd == "list" && args.size() == 1) {
        std::error_code ec;
        for (const auto& s : platform::EnumServices_sys(ec))
            std::printf("%-32s %-22s %s\n", s.name.c_str(),
                        T_Service::ServiceStateToStr(static_cast<TJclServiceState>(s.status.state)).c_str(),
                        s.imagePath.c_str());
        if (ec) {
            std::fprintf(stderr, "%s\n", ec.message().c_str());
            return 1;
        }
        return 0;
    }
    if (args.size() < 2)
        return Usage();
    const std::string& name = args[1];
    if (cmd == "query") {
        Print(T_Service::ServiceByName(name));
        return 0;
    }
    if (cmd == "start")
        return Report(T_Service::ServiceStart(name, Seconds(args, 2)));
    if (cmd == "stop")
        return Report(T_Service::ServiceStop(name, 0, false, Seconds(args, 2)));
    if (cmd == "config" && args.size() == 4 && args[2] == "start=") {
        static const std::map<std::string, TJclServiceStartType> types{{"auto", TJclServiceStartType::sstAuto},
                                                                       {"demand", TJclServiceStartType::sstDemand},
                                                                       {"disabled", TJclServiceStartType::sstDisabled}};
        const auto type = types.find(args[3]);
        if (type == types.end())
            return Usage();
        return T_Service::ServiceStartTypeSet(name, type->second) ? 0 : 1;
    }
    if (cmd == "create" && args.size() >= 3 && args.size() <= 5)
        return T_Service::ServiceInstall(name, args.size() > 3 ? args[3] : name, args.size() > 4 ? args[4] : "", "",
                                         args[2])
                   ? 0
                   : 1;
    if (cmd == "delete" && args.size() == 2)
        return T_Service::ServiceUnInstall(name) ? 0 : 1;
    return Usage();
}
