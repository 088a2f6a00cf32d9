#include "framework/system/T_Appl.h"

#include "framework/log/FuncsLog.h"
#include "framework/log/ThreadLog.h"
#include "framework/platform/InstanceLock.h"
#include "framework/platform/Process.h"
#include "framework/platform/Processes.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/TopWindows.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Escape.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// How long a killed process is given to be gone before the kill is reported.
constexpr auto kKillGrace = std::chrono::seconds(5);

struct ApplicationState {
    std::mutex mutex;
    std::string title;
    platform::UniqueFd instanceLock; // held from TerminateSecondWindow to the end of the process
};

ApplicationState& State() {
    static ApplicationState state;
    return state;
}

// The units' finalisation still runs: the log thread writes what is queued
// and is joined before static objects go away.
[[noreturn]] void EndProgram(int code = T_Appl::kExitSecondCopy) {
    StopLogThread();
    std::exit(code);
}

std::string ErrorText(const std::error_code& ec) { return platform::SystemErrorText(ec); }

// Processes of the name, each pinned and checked again after pinning.
std::vector<platform::ProcessRef> OpenByExeName(const std::string& name) {
    std::vector<platform::ProcessRef> found;
    for (const platform::ProcessEntry& p : platform::ListProcesses()) {
        if (!platform::SameExeName(p.exe, name))
            continue;
        std::error_code ec;
        platform::ProcessRef ref = platform::ProcessRef::Open(p.pid, ec);
        if (ref && platform::SameExeName(ref.Exe(), name))
            found.push_back(std::move(ref));
    }
    return found;
}

} // namespace

void T_Appl::SetApplicationTitle(const std::string& cfTitle) {
    std::lock_guard lock(State().mutex);
    State().title = cfTitle;
}

std::string T_Appl::ApplicationTitle() {
    std::lock_guard lock(State().mutex);
    return State().title;
}

bool T_Appl::WindowByTitle(const std::string& cfTitle) {
    // Our own windows are never "another" window: they are passed over by pid.
    const std::string text = cfTitle.empty() ? ApplicationTitle() : cfTitle;
    try {
        if (!platform::FindWindowByTitle(text, platform::CurrentProcessId()))
            return false;
        WriteLog("Info: T_Appl.WindowByTitle: Найдено запущенное приложение " + T_FileName::QuoteIns(text));
        return true;
    } catch (const std::exception& e) {
        WriteLog(std::string("Info: T_Appl.WindowByTitle: ") + e.what());
        return true; // in doubt the program refuses to start or keeps waiting
    }
}

void T_Appl::TerminateSecondWindow() {
    const std::string title = ApplicationTitle();
    bool another = false;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (!s.instanceLock) {
            std::error_code ec;
            s.instanceLock = platform::TryInstanceLock(title, ec);
            // A lock that cannot be made at all is no sign of a second copy:
            // without it nothing keeps two copies apart, so the program stops.
            if (!s.instanceLock && ec != std::errc::resource_unavailable_try_again) {
                WriteLog("Error: T_Appl.TerminateSecondWindow: Не удалось создать файл блокировки запуска " +
                         platform::InstanceLockPath(title) + ": " + ErrorText(ec));
                EndProgram(kExitLockFailed);
            }
            another = !s.instanceLock;
        }
    }
    if (another || WindowByTitle("")) {
        WriteLog("Info: T_Appl.TerminateSecondWindow: Блокировка запуска второй копии программы " +
                 T_FileName::QuoteIns(title));
        EndProgram();
    }
}

void T_Appl::TerminateByTitle(const std::vector<std::string>& titles) {
    for (const std::string& title : titles)
        if (WindowByTitle(title)) {
            WriteLog("Info: T_Appl.TerminateByTitle: Запрет запуска программы пока работает программа " +
                     T_FileName::QuoteIns(title));
            EndProgram();
        }
}

void T_Appl::WaitFinish(const std::vector<std::string>& titles, int ms,
                        const std::function<bool(std::chrono::milliseconds)>& sleep) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            WriteLog("Info: T_Appl.WaitFinish: Программа завершена по таймауту");
            EndProgram();
        }
        bool waiting = false;
        for (const std::string& title : titles)
            if (WindowByTitle(title)) {
                WriteLog("Info: T_Appl.WaitFinish: Ожидается завершение работы программы " +
                         T_FileName::QuoteIns(title));
                waiting = true;
                break;
            }
        if (!waiting)
            return;
        if (!sleep)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
        else if (!sleep(std::chrono::milliseconds(ms / 10)))
            return;
    }
}

namespace {

// The close request (windows, else SIGTERM), Timeout ms, then the kill; on
// a process pinned by its pidfd.
TJclTerminateAppResult CloseOrKill(const platform::ProcessRef& process, int Timeout, std::string& Res) {
    std::error_code ec;
    int asked = 0;
    try {
        asked = platform::RequestCloseWindows(process.pid());
    } catch (const std::exception& e) {
        WriteLog(std::string("Info: T_Appl.Terminate: ") + e.what());
    }
    // A process without windows gets the close request of its platform.
    if (asked == 0)
        process.Signal(SIGTERM, ec);
    if (process.WaitEnd(std::chrono::milliseconds(std::max(0, Timeout))))
        return taClean;
    if (!process.Signal(SIGKILL, ec) && process.Ended())
        return taClean; // ended between the wait and the kill
    if (!ec && process.WaitEnd(kKillGrace))
        return taKill;
    Res = ec ? ErrorText(ec) : "процесс не завершился";
    return taError;
}

// The pinned process of the id; empty (the reason in Res, the error in ec)
// for our own id or one that cannot be opened.
platform::ProcessRef OpenOther(uint32_t ProcessID, std::string& Res, std::error_code& ec) {
    const int pid = ProcessID > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(ProcessID);
    if (pid == platform::CurrentProcessId())
        return {};
    platform::ProcessRef process = platform::ProcessRef::Open(pid, ec);
    if (!process)
        Res = ErrorText(ec);
    return process;
}

} // namespace

TJclTerminateAppResult T_Appl::Terminate(uint32_t ProcessID, int Timeout, std::string& Res) {
    Res.clear();
    TJclTerminateAppResult result = taError;
    std::error_code ec;
    if (const platform::ProcessRef process = OpenOther(ProcessID, Res, ec))
        result = CloseOrKill(process, Timeout, Res);
    WriteLog("Info: T_Appl.Terminate: Закрытие приложения PID = " + std::to_string(ProcessID) + "   Res=" + Res);
    return result;
}

TJclTerminateAppResult T_Appl::TerminateExe(uint32_t ProcessID, const std::string& cfExe, int Timeout,
                                            std::string& Res) {
    Res.clear();
    TJclTerminateAppResult result = taError;
    std::error_code ec;
    const platform::ProcessRef process = OpenOther(ProcessID, Res, ec);
    if ((!process && ec == std::errc::no_such_process) || (process && process.Ended())) {
        // Ended already (a service's program goes with its service): what was asked is done.
        Res = "процесс уже завершен";
        result = taClean;
    } else if (process) {
        const std::string exe = process.Exe();
        if (exe.empty() || exe != cfExe)
            Res = "процесс " + (exe.empty() ? std::string("без исполняемого файла") : text::OneLine(exe)) + " не " +
                  text::OneLine(cfExe);
        else
            result = CloseOrKill(process, Timeout, Res);
    }
    WriteLog("Info: T_Appl.TerminateExe: Закрытие приложения PID = " + std::to_string(ProcessID) + " " +
             text::OneLine(cfExe) + "   Res=" + Res);
    return result;
}

TJclTerminateAppResult T_Appl::Terminate(uint32_t ProcessID, int Timeout) {
    std::string res;
    return Terminate(ProcessID, Timeout, res);
}

void T_Appl::TerminateByPID(int ifPID) {
    try {
        std::error_code ec;
        const std::vector<platform::ProcessRef> tree = platform::OpenProcessTree(ifPID, ec);
        if (tree.empty()) {
            WriteLog("Warning: T_Appl.TerminateByPID: Закрытие программы PID = " + std::to_string(ifPID) +
                     " невозможно: " + ErrorText(ec));
            return;
        }
        for (const platform::ProcessRef& p : tree)
            p.Signal(SIGKILL, ec);
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_Appl.TerminateByPID: ") + e.what());
    }
    WriteLog("Info: T_Appl.TerminateByPID: Закрытие программы PID = " + std::to_string(ifPID));
}

bool T_Appl::TerminateByExeName(const std::string& cfExeFileName) {
    WriteLog("KillProcess " + cfExeFileName);
    bool result = false;
    try {
        const std::vector<platform::ProcessRef> found = OpenByExeName(cfExeFileName);
        for (const platform::ProcessRef& p : found) {
            std::error_code ec;
            result = p.Signal(SIGKILL, ec);
        }
        // Gone once reported killed, so a count that follows no longer sees them.
        const auto until = std::chrono::steady_clock::now() + kKillGrace;
        for (const platform::ProcessRef& p : found)
            p.WaitEnd(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(until - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero())));
    } catch (const std::exception& e) {
        WriteLog(std::string("ERROR KillProcess ") + e.what());
    }
    return result;
}

int T_Appl::GetCountExeLoad(const std::string& cfExeFileName) {
    try {
        int count = 0;
        for (const platform::ProcessEntry& p : platform::ListProcesses())
            if (platform::SameExeName(p.exe, cfExeFileName))
                ++count;
        return count;
    } catch (const std::exception& e) {
        WriteLog("ERROR: T_WinInfo.GetCountExeLoad: " + cfExeFileName + " : " + e.what());
        return -1;
    }
}
