#include "framework/platform/Process.h"

#include "framework/platform/Processes.h"
#include "framework/platform/SystemInfo.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<long> g_mainThreadId{0};
}

std::string ExecutablePath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<size_t>(n));
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

long CurrentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

void RecordMainThread() { g_mainThreadId.store(CurrentThreadId()); }

bool IsMainThread() {
    const long main = g_mainThreadId.load();
    // Before start-up records it, the process's first thread counts as main.
    return main != 0 ? main == CurrentThreadId() : CurrentThreadId() == CurrentProcessId();
}

std::string ThreadTag() { return IsMainThread() ? "[main]" : "[" + std::to_string(CurrentThreadId()) + "]"; }

// The lowest nice value rather than SCHED_IDLE: an idle-class thread can be
// starved for as long as the machine is busy (a gbak pair is), and the
// program's exit waits for the log thread to write what is queued.
void SetCurrentThreadLowestPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), 19); }

// SCHED_FIFO at the highest priority the process may use (any with
// CAP_SYS_NICE, else up to RLIMIT_RTPRIO); SCHED_RESET_ON_FORK keeps a child
// started from this thread out of the real-time class. Without real-time the
// nice value goes as low as RLIMIT_NICE (or the capability) allows.
std::string SetCurrentThreadTimeCriticalPriority() {
    const pid_t tid = static_cast<pid_t>(CurrentThreadId());
    rlimit rt{};
    ::getrlimit(RLIMIT_RTPRIO, &rt);
    const int rtMax = ::sched_get_priority_max(SCHED_FIFO);
    for (const int prio : {rtMax, static_cast<int>(rt.rlim_cur < static_cast<rlim_t>(rtMax) ? rt.rlim_cur : rtMax)}) {
        if (prio <= 0)
            continue;
        sched_param param{};
        param.sched_priority = prio;
        if (::sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0)
            return "SCHED_FIFO " + std::to_string(prio);
    }
    rlimit nice{};
    ::getrlimit(RLIMIT_NICE, &nice);
    // RLIMIT_NICE holds 20 - the lowest nice value allowed.
    const int ceiling = nice.rlim_cur > 40 ? -20 : 20 - static_cast<int>(nice.rlim_cur);
    for (const int value : {-20, ceiling}) {
        if (value < 20 && ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), value) == 0)
            return "nice " + std::to_string(value);
    }
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return "nice " + std::to_string(current) + " (no higher priority allowed)";
}

std::string ProcessCommandLine() {
    std::string out;
    for (const std::string& arg : CommandLineArgs_sys()) {
        if (!out.empty())
            out += ' ';
        out += arg.empty() || arg.find_first_of(" \t") != std::string::npos ? '"' + arg + '"' : arg;
    }
    return out;
}

bool DebuggerAttached() {
    return std::strtol(SelfStatusField("TracerPid:").c_str(), nullptr, 10) != 0;
}

} // namespace platform
