#pragma once
// Command files: the script is written into a file (by default Temp/tmp_cmd
// under the program folder) and run hidden, with or without waiting. Here the
// file is a POSIX sh script (UTF-8, LF, mode 0700) run by /bin/sh in a process
// group of its own, with stdin from /dev/null and the program folder (the
// current directory) as working folder. The file stays for inspection.
#include "framework/system/CmdRun.h"
#include "framework/system/CmdScript.h"

#include <functional>
#include <string>

class T_Cmd {
public:
    T_Cmd() = delete;

    // The extension of this platform's command files (".cmd" in the Windows build).
    static const char* const kFileExt;
    // Temp/tmp_cmd + kFileExt under the program folder.
    static std::string DefaultFile();

    // Writes the file (replacing it as a whole: a shell still reading an older
    // one keeps it) and starts it. lfWait: returns after the end, running
    // ffPump between steps of 10 ms when given. The handle is empty when the
    // file could not be written or the start was refused (both logged); a run
    // not waited for lives as long as the handle.
    [[nodiscard]] static CmdRun RunCmd(const CmdScript& rfScript, const std::string& cfFile, bool lfWait,
                                       const std::function<void()>& ffPump = {});
    // RunCmd's two halves, for callers that tell a file they could not write
    // from one they could not run. WriteCmd: false (logged) when the file
    // cannot be written. StartCmd: starts the file WriteCmd wrote for the
    // same script (its variables and command count come from it).
    static bool WriteCmd(const CmdScript& rfScript, const std::string& cfFile);
    [[nodiscard]] static CmdRun StartCmd(const CmdScript& rfScript, const std::string& cfFile, bool lfWait,
                                         const std::function<void()>& ffPump = {});

    // Opens a document, folder or program with the desktop's default
    // application (xdg-open), without the embedded browser engine's settings
    // (QTWEBENGINE_*) in its environment. True when it was started.
    static bool RunExplorer(const std::string& cfFile, bool lfWait);
};
