// gfix's validation and mend of a role's database, and the page buffers of its header.
#include "converter/role/TDBSysInfo.h"

#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirebirdKit.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_Cmd.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Convert.h"
#include "framework/text/TextUtils.h"

#include <sstream>

// gfix is judged by everything it says and by its exit status: Firebird 3
// reports damage on standard output and still ends with 0, while a database
// it cannot open goes to its error output with a non-zero status. A clean
// database gives no output at all. The administrator's credentials reach gfix
// through its environment only, never the command file or the log.
bool TDBSysInfo::GFix(const std::string& op, const std::vector<std::string>& switches, const std::string& cmdName,
                      const std::string& logName) {
    Disconnect(); // gfix opens the file with its own engine
    const std::string cmdFile = T_FileName::FolderTmp() + cmdName + T_Cmd::kFileExt;
    const std::string logFile = T_FileName::ExtractFileFolder(DBFile) + logName;
    std::vector<std::string> args = switches;
    args.push_back(DBFile);
    CmdCommand gfix = admin::FirebirdTool(fbkit::ToolPath(FirebirdDir(), "gfix"), std::move(args));
    gfix.Output(logFile);
    CmdScript script;
    script.Add(std::move(gfix));
    WriteLog("Info: TDBSysInfo." + op + ": Выполняется командный файл \r\n" + script.Display());

    CmdRun run = T_Cmd::RunCmd(script, cmdFile, false);
    if (!run) {
        cMsg = "Ошибка запуска командного файла " + T_FileName::Expand(cmdFile);
        return false;
    }
    // A cancelled run ends gfix at once: it works on the copy only.
    while (!run.WaitFor(std::chrono::milliseconds(100)))
        if (Cancelled()) {
            run.KillGroup();
            run.Wait();
            cMsg = "gfix прерван: выполнение отменено";
            WriteLog("Error: TDBSysInfo." + op + ": " + cMsg);
            return false;
        }
    const auto statuses = run.CommandStatuses();
    const int status = !statuses.empty() && statuses.front() ? *statuses.front() : run.ExitStatus().value_or(-1);
    try {
        cMsg = T_File::ConvertDosToWin(T_File::ReadText(logFile));
    } catch (const std::exception& e) {
        cMsg = "Ошибка чтения файла " + logFile + ": " + e.what();
        return false;
    }
    if (status != 0) {
        WriteLog("Error: TDBSysInfo." + op + ": gfix завершился с кодом " + std::to_string(status));
        if (cMsg.empty())
            cMsg = "gfix завершился с кодом " + std::to_string(status);
    }
    return status == 0 && cMsg.empty();
}

bool TDBSysInfo::GFixValidate() { return GFix("GFixValidate", {"-v", "-full"}, "tmp_gfix_v", fbkit::kGFixValidateLog); }

bool TDBSysInfo::GFixMend() { return GFix("GFixMend", {"-mend"}, "tmp_gfix_m", fbkit::kGFixMendLog); }

int TDBSysInfo::GetPageBuffers() {
    static const std::string kKey = "Page buffers";
    const std::string dir = GetProgramDir();
    const std::string cmdFile = dir + "tmp_gstat" + T_Cmd::kFileExt;
    const std::string outFile = dir + "tmp_gstat.log";
    CmdScript script;
    // gstat reads the header straight from the file: no login.
    script.Add(CmdCommand{{fbkit::ToolPath(FirebirdDir(), "gstat"), "-h", TConDB::DatabaseName(Host, Port, DBFile)}}
                   .Stdout(outFile));
    if (!T_Cmd::WriteCmd(script, cmdFile)) {
        WriteLog("Error: TDBSysInfo.GetPageBuffers: Ошибка записи временного командного файла " + cmdFile);
        return -1;
    }
    if (!T_Cmd::StartCmd(script, cmdFile, true)) {
        WriteLog("Error: TDBSysInfo.GetPageBuffers: Ошибка при выполнении временного командного файла " + cmdFile +
                 " = " + script.Display());
        return -1;
    }
    std::string text;
    try {
        text = T_File::ReadText(outFile);
    } catch (const std::exception& e) {
        WriteLog("Error: TDBSysInfo.GetPageBuffers: " + outFile + ": " + e.what());
        return -1;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = text::Trim(line);
        const size_t at = line.find(kKey);
        if (at == std::string::npos)
            continue;
        int result = -1;
        try {
            result = text::StrToInt(text::Trim(line.substr(at + kKey.size())));
        } catch (const std::exception& e) {
            WriteLog("Warning: TDBSysInfo.GetPageBuffers: " + line + ": " + e.what());
        }
        T_File::FileDelete(cmdFile);
        T_File::FileDelete(outFile);
        return result;
    }
    return -1;
}
