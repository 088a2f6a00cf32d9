// A program to run as a service in the tests.
//   test_service_helper [--record FILE] [--stop-delay MS] [--ignore-stop]
//                       [--exit-after MS CODE] [--child] [ARG...]
// --record      writes its arguments, then "--env--" and its environment,
//               one per line, and with --child the child's pid last
// --stop-delay  on SIGTERM waits MS, then ends with 0 (a slow stop)
// --ignore-stop SIGTERM does nothing
// --exit-after  ends by itself after MS with CODE
// --child       starts a child (sleep) in its group that ignores SIGTERM
// Otherwise it waits until SIGTERM ends it.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
std::atomic<bool> g_term{false};
void OnTerm(int) { g_term = true; }
} // namespace

int main(int argc, char** argv) {
    std::string record;
    int stopDelay = -1, exitAfter = -1, exitCode = 0;
    bool ignoreStop = false, child = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--record" && i + 1 < argc)
            record = argv[++i];
        else if (a == "--stop-delay" && i + 1 < argc)
            stopDelay = std::atoi(argv[++i]);
        else if (a == "--ignore-stop")
            ignoreStop = true;
        else if (a == "--exit-after" && i + 2 < argc) {
            exitAfter = std::atoi(argv[++i]);
            exitCode = std::atoi(argv[++i]);
        } else if (a == "--child")
            child = true;
    }
    pid_t childPid = 0;
    if (child) {
        childPid = ::fork();
        if (childPid == 0) {
            ::signal(SIGTERM, SIG_IGN);
            ::execl("/bin/sleep", "sleep", "1000", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    if (!record.empty()) {
        std::ofstream out(record + ".tmp");
        for (int i = 0; i < argc; ++i)
            out << argv[i] << "\n";
        out << "--env--\n";
        for (char** e = environ; *e != nullptr; ++e)
            out << *e << "\n";
        if (child)
            out << "--child--\n" << childPid << "\n";
        out.close();
        std::rename((record + ".tmp").c_str(), record.c_str());
    }
    if (ignoreStop)
        ::signal(SIGTERM, SIG_IGN);
    else
        ::signal(SIGTERM, OnTerm);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (g_term) {
            if (stopDelay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(stopDelay));
            return 0;
        }
        if (exitAfter >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(exitAfter))
            return exitCode;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
