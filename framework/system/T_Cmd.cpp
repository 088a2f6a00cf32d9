#include "framework/system/T_Cmd.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {
constexpr int kStatusFd = 3;   // where the sh form writes its exit statuses
constexpr int kLifeLineFd = 4; // whose end tells the sh form that we are gone
constexpr int kScriptMode = 0700;
} // namespace

const char* const T_Cmd::kFileExt = ".sh";

std::string T_Cmd::DefaultFile() { return T_FileName::FolderTmp() + "tmp_cmd" + kFileExt; }

bool T_Cmd::WriteCmd(const CmdScript& rfScript, const std::string& cfFile) {
    const std::string file = T_FileName::Expand(cfFile.empty() ? DefaultFile() : cfFile);
    std::string why;
    try {
        const std::string script = rfScript.ToSh();
        std::error_code ec;
        if (!T_File::FolderCreate(T_FileName::ExtractFileFolder(file)))
            why = "не удалось создать папку";
        else if (platform::ReplaceFileContent(file, script, kScriptMode, ec) != platform::Replaced::OnDisk)
            why = ec.message();
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (why.empty())
        return true;
    WriteLog("Error: T_Cmd.RunCmd: Ошибка записи командного файла: " + file + ": " + rfScript.Display());
    WriteLog("Error: T_Cmd.RunCmd: " + why);
    return false;
}

CmdRun T_Cmd::StartCmd(const CmdScript& rfScript, const std::string& cfFile, bool lfWait,
                       const std::function<void()>& ffPump) {
    const std::string file = T_FileName::Expand(cfFile.empty() ? DefaultFile() : cfFile);
    const std::string shown = rfScript.Display();
    // Both pipes close-on-exec on our side: no other child of ours holds them.
    int status[2], life[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        WriteLog("Error: T_Cmd.RunCmd: Ошибка запуска командного файла: " + file + ": " + shown);
        return {};
    }
    platform::UniqueFd readEnd(status[0]), writeEnd(status[1]);
    if (::pipe2(life, O_CLOEXEC) != 0) {
        WriteLog("Error: T_Cmd.RunCmd: Ошибка запуска командного файла: " + file + ": " + shown);
        return {};
    }
    platform::UniqueFd lifeRead(life[0]), lifeLine(life[1]);
    platform::SpawnRequest request;
    request.argv = {"/bin/sh", file};
    request.env = rfScript.ShEnvironment();
    request.env.push_back("DBC_LIFE_LINE=" + std::to_string(kLifeLineFd));
    request.fds = {{writeEnd.get(), kStatusFd}, {lifeRead.get(), kLifeLineFd}};
    std::vector<platform::UniqueFd> outputs, outputWriters;
    for (size_t k = 0; k < rfScript.CaptureCount(); ++k) {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) {
            WriteLog("Error: T_Cmd.RunCmd: Ошибка запуска командного файла: " + file + ": " + shown);
            return {};
        }
        outputs.emplace_back(output[0]);
        outputWriters.emplace_back(output[1]);
        request.fds.push_back({output[1], CmdScript::kFirstCaptureFd + static_cast<int>(k)});
    }
    std::error_code ec;
    platform::ChildProcess child = platform::Spawn(request, ec);
    writeEnd.reset(); // the shell holds the only write end now
    lifeRead.reset();
    outputWriters.clear();
    if (!child) {
        WriteLog("Error: T_Cmd.RunCmd: Ошибка запуска командного файла: " + file + ": " + shown);
        WriteLog("Error: T_Cmd.RunCmd: " + ec.message());
        return {};
    }
    CmdRun run(std::move(child), std::move(readEnd), rfScript.CommandCount(), std::move(lifeLine),
               std::move(outputs));
    if (lfWait)
        run.Wait(ffPump);
    return run;
}

CmdRun T_Cmd::RunCmd(const CmdScript& rfScript, const std::string& cfFile, bool lfWait,
                     const std::function<void()>& ffPump) {
    if (!WriteCmd(rfScript, cfFile))
        return {};
    return StartCmd(rfScript, cfFile, lfWait, ffPump);
}

bool T_Cmd::RunExplorer(const std::string& cfFile, bool lfWait) {
    platform::SpawnRequest request;
    request.newProcessGroup = false;
    // The desktop's application is the user's own: the settings the program
    // keeps in its environment for its embedded browser engine (its helper's
    // path, resources, locales, flags, and the sandbox switched off as root)
    // would reach that application, a browser on the same engine included.
    request.envDropPrefixes = {"QTWEBENGINE"};
    if (lfWait) {
        request.argv = {"xdg-open", cfFile};
    } else {
        // The opener is left to run on its own: a shell starts it in the
        // background and ends at once, so there is nothing for us to reap later.
        request.argv = {"/bin/sh", "-c",
                        "command -v xdg-open >/dev/null || exit 127; xdg-open \"$1\" >/dev/null 2>&1 &", "sh", cfFile};
    }
    std::error_code ec;
    platform::ChildProcess child = platform::Spawn(request, ec);
    const bool ok = child && (lfWait || child.Wait() == 0);
    if (ok && lfWait)
        child.Wait();
    if (!ok)
        WriteLog("Error: T_Cmd.RunExplorer: Ошибка выполнения: " + cfFile);
    return ok;
}
