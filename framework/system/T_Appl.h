#pragma once
// Other programs on the machine: found by the title of a window, waited for,
// closed or killed by process id, counted and killed by executable name; and
// the refusal of a second copy of this program.
//
// Here windows are X11 top-level windows (no display: no windows), processes
// come from /proc and are acted on through a pidfd opened once, and pid 0, 1
// and our own are never signalled. Executable names compare by file name
// without a final ".exe", ignoring the case of Latin letters.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TJclTerminateAppResult { taError, taClean, taKill };

class T_Appl {
public:
    T_Appl() = delete;

    // The title by which other copies find this program (the main block sets it).
    static void SetApplicationTitle(const std::string& cfTitle);
    static std::string ApplicationTitle();

    // True when a window of another process has exactly this title (empty: the
    // application title). A search that fails counts as found; no display is
    // no window.
    static bool WindowByTitle(const std::string& cfTitle = "");
    // Ends the program with exit code 1 when another copy runs: the title's
    // instance lock is held, or a window has the application title; with
    // exit code 2 (logged as an error) when the lock cannot be made at all.
    // The lock taken here is held until the process ends.
    static void TerminateSecondWindow();
    // The exit codes of the program's end there: a second copy runs (or the
    // wait for other programs timed out); the lock could not be made.
    static constexpr int kExitSecondCopy = 1;
    static constexpr int kExitLockFailed = 2;
    // Ends the program with exit code 1 when a window has one of the titles.
    static void TerminateByTitle(const std::vector<std::string>& titles);
    // Returns once no window has any of the titles, checking every ms / 10;
    // ends the program with exit code 1 when ms have passed. sleep, when
    // given, waits between the checks and returns False to end the wait early.
    static void WaitFinish(const std::vector<std::string>& titles, int ms,
                           const std::function<bool(std::chrono::milliseconds)>& sleep = {});

    // Asks the process to close (WM_DELETE_WINDOW to its windows; SIGTERM
    // when it has none), waits up to Timeout ms, then kills it.
    static TJclTerminateAppResult Terminate(uint32_t ProcessID, int Timeout, std::string& Res);
    static TJclTerminateAppResult Terminate(uint32_t ProcessID, int Timeout);
    // As Terminate, but only when the process's executable is exactly cfExe:
    // the id is pinned first and its executable read after pinning, so an id
    // that another program now has is left alone (taError, the reason in Res).
    // A process that is gone already has ended: taClean, Res says so.
    static TJclTerminateAppResult TerminateExe(uint32_t ProcessID, const std::string& cfExe, int Timeout,
                                               std::string& Res);
    // Kills the process and every process below it, without waiting.
    static void TerminateByPID(int ifPID);
    // Kills every process of the executable name; the success of the last
    // kill tried, False when none matched.
    static bool TerminateByExeName(const std::string& cfExeFileName);
    // The number of running processes of the executable name; -1 on failure.
    static int GetCountExeLoad(const std::string& cfExeFileName);
};
