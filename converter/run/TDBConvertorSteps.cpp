// Steps 1 to 4 and 6 of a run: the servers and client libraries, the stop of
// attached programs with the renaming and copying of the source, gfix's
// validation and mend of the copy, the structure comparison.
#include "converter/role/TParam.h"
#include "converter/run/RunRename.h"
#include "converter/run/TDBConvertor.h"
#include "converter/run/TDBVerify.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/FirebirdPortListener.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <exception>
#include <optional>

namespace {

using text::OneLine;

std::string Num(int n) { return std::to_string(n); }

void AppendLine(std::string& msg, const std::string& text) { msg += (msg.empty() ? "" : "\r\n") + text; }

// The programs attached to the source as last read, or why they could not
// be: a list that could not be read is no list of what is attached now,
// and its reason is what the user can act on.
std::string AttachedList(const TDBSysInfo& work) {
    return work.ApplListError.empty() ? "Список активных приложений: " + work.ProcessToStr(true, true, true)
                                      : work.ApplListError;
}

// The same read anew through the source's own connection (closed again).
std::string AttachedNow(TDBSysInfo& work) {
    work.Connect();
    work.LoadConnectedAppl();
    work.LoadServiceParam();
    work.Disconnect();
    return AttachedList(work);
}

} // namespace

void TDBConvertor::AddError(const std::string& op, const std::string& text) {
    AppendLine(cMsg, text);
    WriteLog("Error: TDBConvertor." + op + ": " + text);
}

bool TDBConvertor::CheckFirebirdVer() {
    const std::string head = "TDBConvertor.CheckFirebirdVer: ";
    WriteLog("Info: " + head + "Start");
    const char* downgrade = "Конвертировать на младшую версию Firebird запрещено";
    bool result = true;
    FBPortOld = rcParam->rDBWork->Port;
    if (FBNumOld > FBNumNew) {
        cMsg = downgrade;
        return false;
    }
    cMsg.clear();
    rFBOld = rcParam->rFirebirdList->FindByFBNum(FBNumOld);
    // As the run finds it: a revert starts it again only when it ran.
    FBOldRanBefore =
        rFBOld != nullptr && T_Service::ServiceByName(rFBOld->ServiceName).State == TJclServiceState::ssRunning;
    rFBNew = nullptr;
    if (!FirebirdInst())
        result = false;
    if (FBNumOld > FBNumNew) {
        cMsg = downgrade;
        return false;
    }
    if (FBNumOld < FBNumNew && rFBNew != nullptr)
        FBPortNew = rFBNew->FirebirdPort;
    else if (FBNumOld == FBNumNew)
        FBPortNew = FBPortOld;
    if (result) {
        // The product's client of the target version and the system-wide
        // client; a failure shows at the connection of the new database, and
        // a system folder that holds foreign files never stops the run.
        try {
            TFirebirdClient::FBClientFile(Num(FBNumNew));
            IsSystemClientSet = rcParam->rFirebirdList->SystFBClientInst(FBNumNew, true);
            if (!IsSystemClientSet)
                WriteLog("Warning: " + head + "Системный клиент Firebird " + Num(FBNumNew) + " не установлен");
        } catch (const std::exception& e) {
            WriteLog("Error: " + head + "Ошибка установки клиента Firebird " + Num(FBNumNew) + ": " + e.what());
        }
    }
    if (result)
        cMsg = "Firebird соответствует требованиям";
    else
        WriteLog("Error: " + head + cMsg);
    WriteLog("Info: " + head + "Finish");
    return result;
}

bool TDBConvertor::FirebirdInst() {
    const std::string head = "TDBConvertor.FirebirdInst: ";
    WriteLog("Info: " + head + "Start");
    WriteLog("Info: " + head + "FBNumOld=" + Num(FBNumOld) + " FBNumNew=" + Num(FBNumNew));
    if (FBNumOld > FBNumNew) {
        AddError("FirebirdInst", "Конвертирование с понижением версии запрещено. Версия \"Исходной\" БД=" +
                                     Num(FBNumOld) + ", версия резервной копии=" + Num(FBNumNew));
        return false;
    }
    TFirebird& list = *rcParam->rFirebirdList;
    if (FBNumOld == 2) {
        try {
            const std::string embedded = list.EmbeddedFirebirdDir();
            WriteLog("Info: " + head + "Embedded Firebird=" + OneLine(embedded));
            if (!T_File::FolderExists(embedded)) {
                if (!Journal.Record(RunJournal::kServerInstall, {{"fbNum", "2"}})) {
                    AddError("FirebirdInst", "Ошибка записи журнала выполнения " + OneLine(Journal.File()));
                    return false;
                }
                list.ServiceInst(2);
            }
            const std::string gbak = fbkit::ToolPath(embedded, "gbak");
            if (!T_File::FileExists(gbak)) {
                AddError("FirebirdInst", "Не найден файл " + OneLine(gbak));
                return false;
            }
        } catch (const std::exception& e) {
            AddError("FirebirdInst", std::string("Ошибка установки Embedded Firebird 2.5 \r\n") + e.what());
            return false;
        }
    }
    if (FBNumNew > FBNumOld) {
        const std::string failed = "Ошибка установки Firebird версии " + Num(FBNumNew);
        try {
            WriteLog("Info: " + head + "Firebird=" + Num(FBNumNew));
            const std::string journalError = "Ошибка записи журнала выполнения " + OneLine(Journal.File());
            // Only a server of a version that was not there is the run's own:
            // the journal tells the two apart for the next start.
            const bool listed = list.FindByFBNum(FBNumNew) != nullptr;
            if (rcParam->rDBFix->Firebird == nullptr) {
                if (!listed && !Journal.Record(RunJournal::kServerInstall, {{"fbNum", Num(FBNumNew)}})) {
                    AddError("FirebirdInst", journalError);
                    return false;
                }
                list.ServiceInst(FBNumNew);
            }
            rFBNew = list.FindByFBNum(FBNumNew);
            if (rFBNew == nullptr) {
                // The installation's own reason: the download's, the disk's, the archive's.
                AddError("FirebirdInst", failed + (list.InstError.empty() ? "" : "\r\n" + list.InstError));
                return false;
            }
            IsFBNewInstalled = !listed;
            FBNewPortBefore = rFBNew->FirebirdPort;
            FBNewRanBefore = rFBNew->ServiceState == TJclServiceState::ssRunning;
            // The search starts at the list's first port (3050 but in tests).
            const std::string port = list.FindPortFree(list.InstallFirstPort);
            if (port == "-1") {
                AddError("FirebirdInst", failed + ": не найден свободный порт");
                return false;
            }
            if (!Journal.Record(RunJournal::kServerNew, {{"service", rFBNew->ServiceName},
                                                         {"port", rFBNew->FirebirdPort},
                                                         {"running", FBNewRanBefore ? "1" : "0"}})) {
                AddError("FirebirdInst", journalError);
                return false;
            }
            if (!EnableNewServer())
                return false;
            if (!Journal.Record(RunJournal::kPort,
                                {{"service", rFBNew->ServiceName}, {"from", rFBNew->FirebirdPort}, {"to", port}})) {
                AddError("FirebirdInst", journalError);
                return false;
            }
            if (!rFBNew->SetPort(port)) {
                AddError("FirebirdInst", failed + "\r\n" + rFBNew->MsgError);
                return false;
            }
            const std::string gbak = fbkit::ToolPath(rFBNew->FirebirdDir, "gbak");
            if (!T_File::FileExists(gbak)) {
                AddError("FirebirdInst", "Не найден файл " + OneLine(gbak));
                return false;
            }
        } catch (const std::exception& e) {
            AddError("FirebirdInst", failed + "\r\n" + e.what());
            return false;
        }
    }
    WriteLog("Info: " + head + "Finish");
    return true;
}

bool TDBConvertor::EnableNewServer() {
    // The service manager decides, not the list's snapshot.
    if (!rFBNew->DisabledNow()) {
        // A mark on an enabled server is left from a server enabled by hand.
        rFBNew->ForgetFailedRunMark();
        return true;
    }
    const std::optional<TJclServiceStartType> before = rFBNew->FailedRunMark();
    if (!before) {
        AddError("FirebirdInst", TFirebirdItem::DisabledText(rFBNew->Named()));
        return false;
    }
    if (!Journal.Record(RunJournal::kServerEnable, {{"service", rFBNew->ServiceName}})) {
        AddError("FirebirdInst", "Ошибка записи журнала выполнения " + OneLine(Journal.File()));
        return false;
    }
    IsFBNewEnabled = true;
    if (!rFBNew->EnableAfterFailure(*before)) {
        AddError("FirebirdInst", rFBNew->MsgError);
        return false;
    }
    return true;
}

bool TDBConvertor::DisconectRenameClone() {
    const std::string op = "DisconectRenameClone";
    TParam& p = *rcParam;
    TDBSysInfo& work = *p.rDBWork;
    cMsg.clear();
    auto fail = [&] {
        WriteLog("Error: TDBConvertor." + op + ": " + cMsg);
        // Not while the database is not under its name: the final step
        // starts them once it is back.
        if (T_File::FileExists(work.DBFile))
            p.ServicesStart();
        return false;
    };

    const bool stopped = work.ProcessTerminate();
    // A stop that the journal could not take was not made: the journal is
    // what failed, not the service. (A journal write that fails fails the
    // step it happens in, so a failure seen here is of this step.)
    if (!stopped && !Journal.LastError().empty())
        AppendLine(cMsg, Journal.LastError() + "\r\nСлужбы и приложения БД \"" + work.Caption +
                             "\" не остановлены: их остановка не записана в журнал выполнения");
    else if (!stopped)
        AppendLine(cMsg, "Ошибка отключения приложений от БД \"" + work.Caption + "\"\r\n" + AttachedList(work));
    p.ServicesAdd(); // also after a failure: what was stopped is started again
    if (!stopped)
        return fail();

    const std::string source = work.DBFile;
    auto takeFrom = [&](TDBSysInfo& role, const std::string& suffix) {
        role.DBFile = TParam::RoleFile(source, suffix);
        role.Port = work.Port;
        role.Firebird = work.Firebird;
        role.FBVer = work.FBVer;
        role.FBVerNum = work.FBVerNum;
    };
    takeFrom(*p.rDBMain, "_");
    takeFrom(*p.rDBClone, "_clone");
    takeFrom(*p.rDBExt, "_");
    TDBSysInfo& fix = *p.rDBFix;
    fix.DBFile = TParam::RoleFile(source, "_fix");
    fix.Port = FBPortNew;
    if (FBNumOld == FBNumNew) {
        fix.Firebird = rFBOld;
        fix.FBVer = work.FBVer;
    } else {
        fix.Firebird = rFBNew;
        fix.FBVer = rFBNew != nullptr ? rFBNew->FirebirdVer : std::string();
    }
    const std::string renamed = p.rDBMain->DBFile;
    const std::string clone = p.rDBClone->DBFile;
    cFileBad = TParam::RoleFile(source, "_bad");

    p.Disconnet();
    auto journalFailed = [&] {
        AppendLine(cMsg, "Ошибка записи журнала выполнения " + OneLine(Journal.File()));
        return fail();
    };
    // Copies and unfinished new databases of earlier runs: the source is intact.
    bool left = false;
    for (const std::string& file : {clone, fix.DBFile}) {
        if (!T_File::FileExists(file))
            continue;
        if (T_File::FileDelete(file) && !T_File::FileExists(file)) {
            WriteLog("Info: TDBConvertor." + op + ": Удален файл " + OneLine(file));
            continue;
        }
        AppendLine(cMsg, "Ошибка удаления файла " + OneLine(file));
        left = true;
    }
    if (left)
        return fail();
    // A database under the renamed name is the old database of an earlier run
    // whose last rename was refused or that was cut off in its last step. It
    // may be the only copy of it. A failed new database of an earlier run was
    // kept for a closer look, as its summary said. Both are kept under
    // time-stamped names of their own, never deleted.
    for (const std::string& file : {renamed, cFileBad}) {
        if (!T_File::FileExists(file))
            continue;
        bool recorded = true;
        const runrename::Outcome kept = runrename::ToKept(file, file, [&](const std::string& name) {
            return recorded = Journal.Record(RunJournal::kRename, {{"from", file}, {"to", name}});
        });
        if (!recorded)
            return journalFailed();
        AppendLine(cMsg, kept.text);
        if (!kept.done())
            return fail();
        WriteLog("Info: TDBConvertor." + op + ": " + kept.text);
    }

    if (!Journal.Record(RunJournal::kRename, {{"from", source}, {"to", renamed}}))
        return journalFailed();
    T_File::FileRename(source, renamed);
    IsSourceRenamed = !T_File::FileExists(source);
    if (T_File::FileExists(source) || !T_File::FileExists(renamed)) {
        AppendLine(cMsg, "Ошибка переименования файла " + OneLine(source) + " в " + OneLine(renamed));
        if (platform::FileHeldByOther(source))
            AppendLine(cMsg, "К БД \"" + work.Caption + "\" подключились после остановки приложений\r\n" +
                                 AttachedNow(work));
        return fail();
    }
    // The rename's check that nobody holds the source comes before the rename
    // itself: a program that attached in between (the product's workstations
    // reconnect by themselves) writes on into the renamed file through its
    // server, and no copy or rename of it would be allowed any more. Its name
    // goes back at once, whoever holds it.
    if (platform::FileHeldByOther(renamed)) {
        const std::string during = "К БД \"" + work.Caption + "\" подключились во время переименования файла " +
                                   OneLine(source) + " в " + OneLine(renamed);
        const bool back = T_File::RestoreName(renamed, source);
        IsSourceRenamed = !T_File::FileExists(source);
        if (!back || IsSourceRenamed) {
            AppendLine(cMsg, during + "\r\nОшибка переименования файла " + OneLine(renamed) + " обратно в " +
                                 OneLine(source) + ": исходная БД осталась в файле " + OneLine(renamed));
            return fail();
        }
        AppendLine(cMsg, during + ": файлу возвращено имя " + OneLine(source));
        AppendLine(cMsg, AttachedNow(work));
        return fail();
    }
    AppendLine(cMsg, "Переименован файл " + OneLine(source) + " в " + OneLine(renamed));
    if (!Journal.Record(RunJournal::kCopy, {{"from", renamed}, {"to", clone}}))
        return journalFailed();
    CopyDBMainToDBClone();
    if (!T_File::FileExists(clone)) {
        AppendLine(cMsg, "Ошибка копирования файла " + OneLine(renamed) + " в " + OneLine(clone));
        return fail();
    }
    const std::string cloneDir = T_FileName::ExtractFileFolder(clone);
    const std::string fixDir = T_FileName::ExtractFileFolder(fix.DBFile);
    for (const std::string& log : {cloneDir + fbkit::kGFixMendLog, cloneDir + fbkit::kGFixValidateLog,
                                   fixDir + fbkit::kBackupLog, fixDir + fbkit::kRestoreLog})
        T_File::FileDelete(log);
    return true;
}

bool TDBConvertor::CopyDBMainToDBClone() {
    const std::string head = "TDBConvertor.CopyDBMainToDBClone: ";
    WriteLog("Info: " + head + "Start");
    const std::string from = rcParam->rDBMain->DBFile;
    const std::string to = rcParam->rDBClone->DBFile;
    bool result = false;
    std::string text;
    if (T_File::FileExists(from)) {
        T_File::FileDelete(to);
        // Only gfix and gbak's working copy: the next start removes it after
        // a power failure, so it is not forced to disk.
        if (!T_File::FileCopyScratch(from, to))
            text = "Ошибка копирования файла " + OneLine(from) + " в " + OneLine(to);
        else if (!T_File::FileExists(to))
            text = "Ошибка копирования файла " + OneLine(from) + " в " + OneLine(to) + ". Файл " + OneLine(to) +
                   " не существует";
        else
            result = true;
    } else {
        text = "Ошибка копирования файла " + OneLine(from) + ". Файл не существует";
    }
    if (result) {
        text = "Файл " + OneLine(from) + " скопирован в " + OneLine(to);
        rcParam->rDBClone->Port = rcParam->rDBMain->Port;
        WriteLog("Info: " + head + text);
    } else {
        WriteLog("Error: " + head + text);
    }
    cMsg = text::Trim(cMsg + "\r\n" + text);
    WriteLog("Info: " + head + "Finish");
    return result;
}

bool TDBConvertor::GFixValidate() {
    return RunGFix("GFixValidate", &TDBSysInfo::GFixValidate, "GFIX:  Проверка успешно завершена",
                   "Ошибка проверки БД ");
}

bool TDBConvertor::GFixMend() {
    return RunGFix("GFixMend", &TDBSysInfo::GFixMend, "GFIX:  Исправление ошибок успешно завершено",
                   "Ошибка исправления БД ");
}

bool TDBConvertor::RunGFix(const std::string& op, bool (TDBSysInfo::*gfix)(), const std::string& okText,
                           const std::string& errorText) {
    // The log lines keep the class name the tool's logs have always shown.
    const std::string head = "TDBIndexes." + op + ": ";
    WriteLog("Info: " + head + "Start");
    TDBSysInfo& clone = *rcParam->rDBClone;
    const bool result = (clone.*gfix)();
    cMsg = clone.cMsg;
    if (result)
        cMsg = okText;
    else
        WriteLog("Error: " + head + errorText + cMsg);
    WriteLog("Info: " + head + "Finish");
    return result;
}

bool TDBConvertor::DBVerify() {
    // A start the service manager refused for good fails the step with its
    // reason; other failures show at the connection.
    for (TFirebirdItem* server : {rFBOld, rFBNew})
        if (server != nullptr && !server->ServiceStart() && server->StartRefused) {
            cMsg = server->MsgError;
            WriteLog("Error: TDBConvertor.DBVerify: " + cMsg);
            return false;
        }
    // A program other than the new server on its port would take the new
    // database's connection and leave it unanswered until the client gives up.
    const TDBSysInfo& fix = *rcParam->rDBFix;
    const std::string port = fbconf::PortOrDefault(fix.Port);
    if (const std::string why = fbport::NotTheServerText(port, fbport::WhoListens(port, fix.Firebird));
        !why.empty()) {
        cMsg = why + "\r\nПодключение к БД " + OneLine(fix.DBFile) + " не выполняется";
        WriteLog("Error: TDBConvertor.DBVerify: " + cMsg);
        return false;
    }
    TDBVerify verify(nullptr, nullptr, nullptr);
    verify.DBVerify();
    if (!verify.lError)
        return true;
    WriteLog("Error: TDBConvertor.DBVerify: " + verify.cError);
    cMsg = verify.cError;
    return false;
}
