#include "framework/platform/Process.h"

#include "framework/platform/Processes.h"
#include "framework/platform/SystemInfo.h"

#include <atomic>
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
