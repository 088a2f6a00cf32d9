// Step 5 of a run: the gbak of the source's server backs the copy up into a
// pipe, the gbak of the target server restores the new database from it. No
// backup file is ever written.
//
// The pair runs from one command file in a process group of its own. The
// watch looks at it every poll interval, but the end of the command file
// wakes it at once. It counts and kills only the gbak processes of that
// group, never another program's gbak. The result needs both gbaks' words
// free of "gbak: ERROR:", both gbak exit statuses 0 (a restore killed without
// a word must not be put in place) and the new file. The administrator's
// credentials reach both gbaks through their environment only.
//
// The backup writes its own log (-y: its standard output is the stream).
// What the restore says (its verbose output and its errors) comes to the
// program through a pipe, which writes it into restory.log and keeps its end
// in memory: a restore that fills the disk cannot write a log there itself,
// and its last words ("No space left on device") would be lost.
//
// The restore tries the port of its kit's firebird.conf before it creates the
// file with its own engine, and waits there for an answer without end. So
// the pair starts only when nobody listens there or the target server itself
// does, and a restore that has not begun after a few minutes is ended.
#include "converter/role/TParam.h"
#include "converter/run/TDBConvertor.h"
#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/FirebirdPortListener.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/Processes.h"
#include "framework/platform/Writeback.h"
#include "framework/system/CmdOutputLog.h"
#include "framework/system/T_Cmd.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>
#include <thread>

namespace {

constexpr const char* kHead = "TDBConvertor.MakeBackup: ";
constexpr const char* kGbakError = "gbak: ERROR:";

std::string Num(int n) { return std::to_string(n); }

void LogError(const std::string& text) { WriteLog(std::string("Error: ") + kHead + text); }

// "hh:nn:ss" of a duration (hours go on past 24).
std::string ClockText(std::chrono::steady_clock::duration d) {
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

// A gbak log's text; "" for a missing log. A log that exists but cannot be
// read throws.
std::string ReadLog(const std::string& log) { return T_File::ConvertDosToWin(T_File::ReadText(log)); }

// The pair: old gbak backs the copy up to its standard output, new gbak
// restores from its standard input. The backup writes its log; what the
// restore says goes to the program (its only stream of CmdOutputLog).
CmdScript BackupScript(const std::string& oldGbak, const std::string& newGbak, const std::string& copy,
                       const std::string& fresh, const std::string& backupLog) {
    CmdScript script;
    script.AddPipe({admin::FirebirdTool(oldGbak, {"-z", "-b", "-g", "-v", "-st", "t", "-y", backupLog, copy, "stdout"}),
                    admin::FirebirdTool(newGbak, {"-z", "-c", "-v", "-st", "t", "stdin", fresh}).OutputToProgram()});
    return script;
}

// The restore has begun: it has said more than what its switches make it say
// before it starts (-z its version, -st the heading of its statistics). Its
// first line of work comes once its connection is answered and the backup's
// first bytes have come.
bool RestoreBegun(const std::string& said) {
    std::istringstream lines(said);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string l = text::Trim(line);
        if (!l.empty() && !l.starts_with("gbak:gbak version") && !l.starts_with("gbak: time"))
            return true;
    }
    return false;
}

std::string Minutes(std::chrono::milliseconds d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::minutes>(d).count());
}

// What the restore has said: from its first error on when it said one, else
// the end of its talk.
std::string RestoreSaid(const CmdOutputLog& output) {
    const std::string fromError = output.FromMarker(0);
    return T_File::ConvertDosToWin(fromError.empty() ? output.Text(0) : fromError);
}

// The gbak of one side of the run: the embedded 2.5 kit's for version 2, else
// its server's (`unset` names the missing server in the log). Empty, with
// msg set and logged, when the program is not there.
std::string FindGbak(int fbNum, const TFirebirdItem* server, const TFirebird& list, const char* unset,
                     std::string& msg) {
    std::string dir;
    if (fbNum == 2)
        dir = list.EmbeddedFirebirdDir();
    else if (server == nullptr)
        LogError(std::string("не задан ") + unset);
    else
        dir = server->FirebirdDir;
    const std::string gbak = fbkit::ToolPath(dir, "gbak");
    if (T_File::FileExists(gbak))
        return gbak;
    msg = "Не найден файл " + text::OneLine(gbak);
    LogError(msg);
    return {};
}

} // namespace

bool TDBConvertor::MakeBackup() {
    WriteLog(std::string("Info: ") + kHead + "Start");
    WriteLog("Info: TDBConvertor.FirebirdInst: self.FBNumOld=" + Num(FBNumOld) + " self.FBNumNew=" + Num(FBNumNew));
    if (FBNumOld > FBNumNew) {
        cMsg = "Конвертирование с понижением версии запрещено. Версия \"Исходной\" БД=" + Num(FBNumOld) +
               ", версия резервной копии=" + Num(FBNumNew);
        LogError(cMsg);
        return false;
    }
    TParam& p = *rcParam;
    TFirebird& list = *p.rFirebirdList;
    const std::string oldGbak = FindGbak(FBNumOld, rFBOld, list, "rFBOld", cMsg);
    if (oldGbak.empty())
        return false;
    TDBSysInfo& fix = *p.rDBFix;
    fix.Firebird = list.FindByFBNum(FBNumNew);
    const std::string newGbak = FindGbak(FBNumNew, fix.Firebird, list, "rcParam.rDBFix.Firebird", cMsg);
    if (newGbak.empty())
        return false;

    const std::string fresh = fix.DBFile;
    const std::string restorePort = fbport::ToolPort(T_FileName::ExtractFileFolder(newGbak));
    if (const std::string why = fbport::NotTheServerText(restorePort, fbport::WhoListens(restorePort, fix.Firebird));
        !why.empty()) {
        cMsg = why + "\r\nВосстановление БД " + text::OneLine(fresh) + " не начато";
        LogError(cMsg);
        return false;
    }
    const std::string folder = T_FileName::ExtractFileFolder(fresh);
    const std::string backupLog = folder + fbkit::kBackupLog;
    const std::string restoreLog = folder + fbkit::kRestoreLog;
    for (const std::string& file : {backupLog, restoreLog, fresh})
        T_File::FileDelete(file);
    const CmdScript script = BackupScript(oldGbak, newGbak, p.rDBClone->DBFile, fresh, backupLog);
    const std::string commandText = script.Display();
    WriteLog(std::string("Info: ") + kHead + commandText);

    // The end checks append their texts; the step runner's caption is no part of them.
    cMsg.clear();
    bool result = true;
    CmdRun run;
    std::unique_ptr<CmdOutputLog> output;
    // Cancel ends the pair through this handle while the watch goes on.
    struct Registered {
        TDBConvertor& self;
        ~Registered() {
            std::lock_guard lock(self.gbakMutex_);
            self.gbakRun_ = nullptr;
        }
    };
    try {
        run = T_Cmd::RunCmd(script, T_Cmd::DefaultFile(), false);
        if (!run) {
            result = false;
            cMsg = "Ошибка выполнения командного файла " + text::OneLine(commandText);
            LogError(cMsg);
        } else {
            output = std::make_unique<CmdOutputLog>(run.TakeOutputs(), std::vector<std::string>{restoreLog},
                                                    kGbakError);
            {
                std::lock_guard lock(gbakMutex_);
                gbakRun_ = &run;
            }
            const Registered registered{*this};
            if (Cancelled())
                run.KillGroup();
            const platform::ProcessIdentity shell = platform::IdentityOf(run.pid());
            if (!Journal.Record(RunJournal::kGbak, {{"pgid", Num(run.pid())},
                                                    {"start", std::to_string(shell.startTime)},
                                                    {"boot", platform::BootId()}})) {
                KillGbak(run);
                cMsg = "Ошибка записи журнала выполнения " + Journal.File();
                LogError(cMsg);
                return false;
            }
            // The new database goes on disk before it is put in place; its
            // write-back starts while the restore writes it, so that flush
            // waits for little.
            const platform::GrowingFileWriteback writeback(fresh, std::chrono::seconds(1));
            if (!WatchGbak(run, backupLog, *output, restorePort))
                return false;
        }
    } catch (const std::exception& e) {
        cMsg = std::string("Ошибка выполнения командного файла \r\n") + e.what();
        LogError(cMsg);
        return false;
    }

    // The pair has ended: the restore's stream ends with it (a tool stuck in
    // the kernel is not waited for long).
    if (output) {
        output->WaitEnd(BackupPollInterval);
        if (const std::string why = output->LogError(0); !why.empty())
            WriteLog(std::string("Warning: ") + kHead + "Ошибка записи файла " + restoreLog + ": " + why);
    }
    // A backup log that exists but cannot be read lets its error reach the step runner.
    const std::pair<std::string, std::string> said[] = {{backupLog, ReadLog(backupLog)},
                                                        {restoreLog, output ? RestoreSaid(*output) : ""}};
    // Each cause once, under one head, in the log and in the step's text.
    std::string causes;
    for (const auto& [log, text] : said)
        if (const size_t at = text.find(kGbakError); at != std::string::npos)
            causes += "\r\n" + text::OneLine(log) + "\r\n" + text::Trim(text.substr(at));
    if (run) {
        const auto statuses = run.CommandStatuses();
        const std::string programs[] = {oldGbak, newGbak};
        for (size_t i = 0; i < 2; ++i) {
            const bool known = i < statuses.size() && statuses[i].has_value();
            if (!known || *statuses[i] != 0)
                causes += "\r\nПрограмма " + text::OneLine(programs[i]) +
                          (known ? " завершилась с кодом " + Num(*statuses[i]) : " завершилась без кода возврата");
        }
    }
    if (!causes.empty()) {
        result = false;
        const std::string text = "Ошибка создания файла базы данных " + text::OneLine(fresh) + causes;
        cMsg += (cMsg.empty() ? "" : "\r\n") + text;
        LogError(text);
    }
    if (!T_File::FileExists(fresh)) {
        result = false;
        const std::string text = "Ошибка выполнения командного файла  Не создан файл базы данных " + text::OneLine(fresh);
        cMsg += (cMsg.empty() ? "" : "\r\n") + text;
        LogError(text);
    } else if (result) {
        // A file the failed pair left is no database made.
        WriteLog(std::string("Info: ") + kHead + "Создан файл базы данных " + fresh);
        std::error_code ec; // only a head start for the flush before the placing
        platform::StartWriteback(fresh, ec);
    }
    if (result)
        cMsg = "Создан файл бэкапа " + text::OneLine(fresh);
    WriteLog(std::string("Info: ") + kHead + "Finish");
    return result;
}

bool TDBConvertor::WatchGbak(CmdRun& run, const std::string& backupLog, const CmdOutputLog& output,
                             const std::string& restorePort) {
    using Clock = std::chrono::steady_clock;
    const std::string gbak = fbkit::Program("gbak");
    bool firstSingle = true;
    bool begun = false;
    int64_t lastBackup = 0, lastRestore = 0;
    const Clock::time_point started = Clock::now();
    Clock::time_point lastGrowth = started;
    while (!run.WaitFor(BackupPollInterval)) {
        const int count = run.CountInGroup(gbak);
        if (firstSingle && count == 1) {
            firstSingle = false;
            bool errorSeen = RestoreSaid(output).find(kGbakError) != std::string::npos;
            try {
                errorSeen = ReadLog(backupLog).find(kGbakError) != std::string::npos || errorSeen;
            } catch (const std::exception& e) {
                WriteLog("Warning: TDBValidation.MakeBackup: " + backupLog + "\r\n : " + e.what());
            }
            if (errorSeen) {
                cMsg = "Принудительно завершаена экзепляр программы gbak.exe, который остался работать один.";
                LogError(cMsg);
                KillGbak(run);
                continue; // the end checks tell the rest
            }
        }
        begun = begun || RestoreBegun(output.Text(0));
        if (!begun && Clock::now() - started > RestoreAnswerLimit) {
            cMsg = "Принудительно завершена работа программ gbak.exe, так как восстановление БД " +
                   rcParam->rDBFix->DBFile + " не началось за " + Minutes(RestoreAnswerLimit) + " мин.";
            const std::string listener =
                fbport::NotTheServerText(restorePort, fbport::WhoListens(restorePort, rcParam->rDBFix->Firebird));
            if (!listener.empty())
                cMsg += "\r\n" + listener;
            LogError(cMsg);
            KillGbak(run);
            return false;
        }
        // The restore's log grows by what the restore says.
        const int64_t backupSize = T_File::FileSize(backupLog);
        const int64_t restoreSize = output.Received(0);
        if (backupSize > lastBackup || restoreSize > lastRestore) {
            lastBackup = backupSize;
            lastRestore = restoreSize;
            lastGrowth = Clock::now();
        }
        const Clock::duration quiet = Clock::now() - lastGrowth;
        if (quiet > BackupStallLimit) {
            WriteLog(std::string("Info: ") + kHead + "Backup: " + std::to_string(lastBackup) + " / " +
                     std::to_string(backupSize) + "  Restory: " + std::to_string(lastRestore) + " / " +
                     std::to_string(restoreSize));
            cMsg = "Принудительно завершаена работа программ gbak.exe, так как время отсутствия записи в файлы логов " +
                   ClockText(quiet) + " превысило " + Minutes(BackupStallLimit) + " мин.";
            LogError(cMsg);
            KillGbak(run);
            return false;
        }
    }
    return true;
}

void TDBConvertor::KillGbak(CmdRun& run) {
    using Clock = std::chrono::steady_clock;
    const std::string gbak = fbkit::Program("gbak");
    WriteLog(std::string("Info: ") + kHead + "KillProcess " + gbak);
    run.KillGroup();
    // Killed processes end at once; the grace only guards against a process
    // stuck in the kernel (an unreachable file system).
    const Clock::time_point until = Clock::now() + BackupPollInterval * 7;
    run.WaitFor(BackupPollInterval * 7);
    while (run.CountInGroup(gbak) > 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (run.CountInGroup(gbak) > 0)
        LogError("программы gbak командного файла не завершились");
}
