// instsvc: the service installer of a Firebird kit, for the emulated machine
// (TOVAN_MACHINE_ROOT). It registers the kit's server, which lies in the same
// folder as instsvc itself, as the service "FirebirdServer<instance>".
//   instsvc install [-c] [-auto | -demand] [-name <instance>]
//   instsvc remove [-name <instance>]
// "-c" (the 2.5 kits' classic server) is accepted; the server is the same.
// The instance is "DefaultInstance" unless named; letters, digits and "_".
// Exit status 0 on success, 1 on failure (printed), 2 on misuse.
#include "converter/servers/FirebirdKit.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_Service.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kDescription = "Firebird Database Server - www.firebirdsql.org";

int Usage() {
    std::fputs("usage: instsvc install [-c] [-auto | -demand] [-name <instance>]\n"
               "       instsvc remove [-name <instance>]\n",
               stderr);
    return 2;
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "instsvc: %s\n", text.c_str());
    return 1;
}

struct Options {
    std::string command;
    std::string instance = "DefaultInstance";
    bool demand = false;
};

bool Parse(const std::vector<std::string>& args, Options& o) {
    if (args.empty() || (args[0] != "install" && args[0] != "remove"))
        return false;
    o.command = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-name" && i + 1 < args.size())
            o.instance = args[++i];
        else if (o.command == "install" && (a == "-c" || a == "-auto"))
            continue;
        else if (o.command == "install" && a == "-demand")
            o.demand = true;
        else
            return false;
    }
    return true;
}

int Install(const Options& o, const std::string& service, const std::string& display) {
    const std::string server = GetProgramDir() + fbkit::Program("firebird"); // the kit's program folder
    if (::access(server.c_str(), X_OK) != 0)
        return Fail("the server " + server + " is missing");
    if (T_Service::ServiceByName(service).Name != "none")
        return Fail("the service " + service + " already exists");
    if (!T_Service::ServiceInstall(service, display, kDescription, "LocalSystem",
                                   "\"" + server + "\" -s " + o.instance))
        return Fail("the service " + service + " could not be created");
    if (o.demand && !T_Service::ServiceStartTypeSet(service, TJclServiceStartType::sstDemand))
        return Fail("the start type of " + service + " could not be set");
    std::printf("Service \"%s\" successfully created.\n", display.c_str());
    return 0;
}

int Remove(const std::string& service, const std::string& display) {
    const TServiceRec rec = T_Service::ServiceByName(service);
    if (rec.Name == "none")
        return Fail("the service " + service + " does not exist");
    if (rec.State != TJclServiceState::ssStopped)
        return Fail("the service " + service + " is running; stop it first");
    if (!T_Service::ServiceUnInstall(service))
        return Fail("the service " + service + " could not be removed");
    std::printf("Service \"%s\" successfully deleted.\n", display.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(std::vector<std::string>(argv + 1, argv + argc), o))
        return Usage();
    // The name goes into the service's key and its command line.
    if (!fbkit::ValidInstanceName(o.instance))
        return Fail("invalid instance name \"" + o.instance + "\": letters, digits and \"_\" only");
    const std::string service = fbkit::kServicePrefix + o.instance;
    const std::string display = std::string(fbkit::kDisplayPrefix) + " " + o.instance;
    return o.command == "install" ? Install(o, service, display) : Remove(service, display);
}
