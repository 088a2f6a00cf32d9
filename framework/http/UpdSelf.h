#pragma once
// The self-update's restart command file ("updself"), written once the new
// program file is checked and this process is about to end. Two forms:
//   Moved   the program file went to "<name>_old" and the new one is in its
//           place: wait, end the process that ran the update (by its pid,
//           only while it still runs from "<name>_old"), delete "<name>_old",
//           start the new program, delete the command file.
//   Copy    the program file could not be moved aside: wait long enough for
//           this process to end, put "<name>_tmp" in its place and start it,
//           delete the command file. When that move fails nothing is started
//           (the old build would only update itself again). It holds the
//           update's lock (fd kUpdSelfLockFd, inherited) until it ends, so no
//           other update of the file comes between.
// Either form waits until the new program has really started (its process
// runs another executable than the command's own) or has ended, and a start
// that failed goes, like a failed move, with its reason to the update log,
// "updself.log" in the program folder: one line a record, the control
// characters of the names it holds escaped.
// Here the file is POSIX sh (a CmdScript); the cmd form and its helper
// "sleep.js" are the Windows build's, kept as tested texts.
#include "framework/system/CmdScript.h"

#include <string>

enum class TUpdSelfKind { Moved, Copy };

struct TUpdSelfFiles {
    std::string folder;  // the program folder, with its trailing delimiter
    std::string name;    // the program file's name
    std::string script;  // the command file's full name
    int pid = 0;         // the process that ran the update
};

// The program's "_old" and "_tmp" names in the folder.
std::string UpdSelfOld(const TUpdSelfFiles& f);
std::string UpdSelfTemp(const TUpdSelfFiles& f);
// The restart command's own log in the folder.
std::string UpdSelfLog(const TUpdSelfFiles& f);
// The lock file of the program file's updates, "<name>.updlock" beside it.
std::string UpdSelfLock(const TUpdSelfFiles& f);
// The descriptor under which the Copy form holds the update's lock; the new
// program never inherits it.
constexpr int kUpdSelfLockFd = 9;

// The sh form; waitMs is the pause before it acts.
CmdScript UpdSelfScript(TUpdSelfKind kind, const TUpdSelfFiles& f, int waitMs);

// The cmd form (lines joined by CR LF, before the conversion to the OEM code
// page), run from the program folder, with Windows path names. Throws
// std::invalid_argument for a name that cmd.exe cannot carry in quotes.
std::string UpdSelfCmdText(TUpdSelfKind kind, const TUpdSelfFiles& f);
// "sleep.js": a cmd file that starts the script host on itself, which then
// sleeps for the milliseconds of its first argument.
std::string SleepJsText();
