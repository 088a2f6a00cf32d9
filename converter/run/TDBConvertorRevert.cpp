// Step 7 of a run, which always runs: after success the new database takes
// the source's place (the source kept under a time-stamped name) and, when
// the version changed, the new server takes the old server's port; after a
// failure the source goes back and the new database is kept aside. Either
// way the services the run stopped are started again. No rename ever
// replaces a file.
#include "converter/role/DatabaseServed.h"
#include "converter/role/TParam.h"
#include "converter/run/Guarded.h"
#include "converter/run/KeptFile.h"
#include "converter/run/RunJournalAdvice.h"
#include "converter/run/RunRename.h"
#include "converter/run/ServerSwap.h"
#include "converter/run/TDBConvertor.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/ServerCanRun.h"
#include "converter/servers/TFirebird.h"
#include "framework/db/FbDatabaseHeader.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/TServiceRec.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <exception>

namespace {

using converter::Guarded;
using text::OneLine;

const std::string kProc = "TDBConvertor.DBWorkRevert";
const std::string kHead = kProc + ": ";

void Info(const std::string& text) { WriteLog("Info: " + kHead + text); }
void Warning(const std::string& text) { WriteLog("Warning: " + kHead + text); }
void Error(const std::string& text) { WriteLog("Error: " + kHead + text); }

} // namespace

std::string TDBConvertor::KeptName(const std::string& file) {
    // A name without an extension gets the stamp too.
    return keptfile::Name(file, T_FileName::BackupStamp());
}

bool TDBConvertor::DBWorkRevert() {
    Info("Start");
    IsRevert = IsServicesStart = false;
    cError.clear();
    std::string t;
    TParam& p = *rcParam;
    p.Disconnet();
    const std::string work = p.rDBWork->DBFile;
    const std::string fresh = p.rDBFix->DBFile;

    // A run that went well ends well only with the new database in place and
    // the source under its kept name; anything else is reported as an error.
    const bool runFailed = lError;
    bool completed = false;
    // Whatever fails here, the stopped services are still started below.
    const bool settled = Guarded(kProc, [&] {
        bool recorded = false;
        if (!lError && NewServerRuns(t) && (recorded = RecordPlace(t))) {
            const runrename::Outcome placed = runrename::To(fresh, work, runrename::IfHeld::kRefuse);
            if (placed.done()) {
                t += placed.text + "\r\n";
                Info(t);
                completed = PutNewInPlace(t);
                return;
            }
            t = placed.text;
            Error(t);
        }
        if (!lError)
            cError += "\r\n" + t;
        // The journal must not read as "in place" for what goes back now:
        // nothing moves back before it says so on disk. The next start puts
        // the source back then.
        if (recorded && !Journal.Record(RunJournal::kPlaceUndone)) {
            t = Journal.LastError() + ": исходная БД не возвращается на место до следующего запуска программы";
            Error(t);
            cError += "\r\n" + t;
            return;
        }
        PutSourceBack(t);
    });
    if (!settled)
        cError += "\r\nОшибка восстановления БД \"Исходная\" " + OneLine(work);

    if (IsRevert)
        T_File::FileDelete(p.rDBClone->DBFile);
    const bool inPlace = T_File::FileExists(work);
    try {
        // A program of the product started while the database is not under
        // its name would attach to whatever the server still holds open;
        // another Firebird server the run stopped serves databases of its own.
        if (inPlace) {
            IsServicesStart = p.ServicesStart();
        } else {
            const TFirebird servers;
            p.ServicesStart([&](const std::string& name) { return servers.FindByService(name) != nullptr; });
            IsServicesStart = false;
        }
        if (!IsServicesStart) {
            t = (inPlace ? "Ошибка запуска служб: " : "Службы не запускаются, пока БД не на месте: ") +
                p.StoppedServicesToStr(true);
            Warning(t);
            cError += "\r\n" + t;
        }
    } catch (const std::exception& e) {
        IsServicesStart = false;
        Warning(std::string("Ошибка запуска служб: ") + e.what());
    }
    // A database that is not under its name, or not served (the connection
    // through its port above, made once every server was back as it should
    // be), when the step ends is left to the next start to settle: the
    // journal stays. One that is, and the journal goes; a journal that
    // cannot be removed is marked complete, so the next start only removes it.
    bool journalGone = true;
    if (inPlace && !IsRevert && Journal.IsOpen()) {
        t = "БД не обслуживается: " +
            (p.rDBWork->ConnectError.empty() ? "подключение к БД не выполнено"
                                             : dbserved::AsPhrase(p.rDBWork->ConnectError)) +
            ". Журнал выполнения " + OneLine(Journal.File()) +
            " сохранен: незавершенная операция будет завершена при следующем запуске программы";
        Error(t);
        cError += "\r\n" + t;
    } else if (inPlace && Journal.IsOpen()) {
        const bool marked = Journal.Record(RunJournal::kCompleted);
        journalGone = Journal.Finish();
        if (!journalGone) {
            t = journaladvice::NotRemoved(Journal.LastError(), marked);
            Error(t);
            cError += "\r\n" + t;
        }
    } else if (!inPlace && Journal.IsOpen()) {
        t = "Файл БД " + OneLine(work) + " не получен, журнал выполнения " + OneLine(Journal.File()) +
            " сохранен: незавершенная операция будет завершена при следующем запуске программы";
        Error(t);
        cError += "\r\n" + t;
    }
    return IsRevert && IsServicesStart && journalGone && (runFailed || completed);
}

bool TDBConvertor::NewServerRuns(std::string& t) {
    // A conversion stops the server that serves the database for the new
    // one: not before the new one has shown that it runs.
    if (IsGBakOptimize())
        return true;
    const std::string why = rFBNew != nullptr ? servercanrun::Prove(*rFBNew)
                                              : "Сервер Firebird " + std::to_string(FBNumNew) + " не найден.";
    if (why.empty())
        return true;
    t = why + " Новая БД не ставится на место исходной, сервер исходной БД не останавливается";
    Error(t);
    return false;
}

bool TDBConvertor::RecordPlace(std::string& t) {
    const std::string fresh = rcParam->rDBFix->DBFile;
    // The restore writes without flushing: the new database and its name go
    // on disk before the journal may keep it in place after a power failure.
    std::error_code ec;
    if (!platform::SyncFile(fresh, ec) || !platform::SyncFolder(T_FileName::ExtractFileFolder(fresh), ec)) {
        t = "Ошибка записи на диск файла " + OneLine(fresh) + ": " + platform::SystemErrorText(ec) +
            ": новая БД не ставится на место исходной";
        Error(t);
        return false;
    }
    // Only the header tells the new database from a copy of the source put
    // over it later: a copy keeps the inode it overwrites, and a freed inode
    // is soon handed out again.
    fb::DatabaseHeader header;
    std::string error;
    if (!fb::ReadDatabaseHeader(fresh, header, error)) {
        t = error + ": новая БД не ставится на место исходной";
        Error(t);
        return false;
    }
    auto service = [](const TFirebirdItem* s) { return s != nullptr ? s->ServiceName : std::string(); };
    // The source's server as it is before the swap, for a start that puts
    // the source back after all.
    const std::string oldStartType =
        rFBOld != nullptr ? T_Service::ServiceStartTypeToStr(T_Service::ServiceByName(rFBOld->ServiceName).StartType)
                          : std::string();
    if (Journal.Record(RunJournal::kPlace, {{"oldService", service(rFBOld)},
                                            {"oldStartType", oldStartType},
                                            {"newService", service(rFBNew)},
                                            {"portOld", FBPortOld},
                                            {"portNew", FBPortNew},
                                            {"database", header.Identity()}}))
        return true;
    t = "Ошибка записи журнала выполнения " + OneLine(Journal.File()) + ": новая БД не ставится на место исходной";
    Error(t);
    return false;
}

bool TDBConvertor::PutNewInPlace(std::string& t) {
    TParam& p = *rcParam;
    const std::string work = p.rDBWork->DBFile;
    // From here on the new database is in place: the summary says so and the
    // source goes to its kept name, whatever the servers or the connection do.
    IsNewPlaced = true;
    cFileBak = KeptName(work);
    Guarded(kProc, [&] {
        if (!IsGBakOptimize())
            SwapServers();
        else
            KeepServing(rFBOld);
        dbserved::AwaitListener(p.rDBWork->Port);
        IsRevert = p.rDBWork->Refresh();
    });
    if (!IsRevert) {
        t += "Ошибка подключения БД \"Исходная\" " + OneLine(work);
        Error(t);
        cError += "\r\n" + t;
    }
    // The kept name is a free one, recorded before the rename that takes it.
    const std::string renamed = p.rDBMain->DBFile;
    bool recorded = true;
    const runrename::Outcome kept = runrename::ToKept(renamed, work, [&](const std::string& name) {
        cFileBak = name;
        return recorded = Journal.Record(RunJournal::kRename, {{"from", renamed}, {"to", name}});
    });
    t = recorded ? kept.text
                 : Journal.LastError() + ": файл " + OneLine(renamed) + " не переименован в " + OneLine(cFileBak);
    if (kept.done()) {
        IsSourceKept = true;
        Info(t);
        return true;
    }
    Warning(t);
    cError += "\r\n" + t;
    return false;
}

void TDBConvertor::PutSourceBack(std::string& t) {
    TParam& p = *rcParam;
    const std::string work = p.rDBWork->DBFile;
    const std::string renamed = p.rDBMain->DBFile;
    const std::string fresh = p.rDBFix->DBFile;
    // Only what the run changed goes back: a run that failed before the
    // rename left the source where it was, and made no new database.
    if (IsSourceRenamed) {
        // The name goes back whoever holds the file: it only restores it.
        const runrename::Outcome back = runrename::To(renamed, work, runrename::IfHeld::kRename,
                                                        runrename::Journalled(Journal, renamed));
        if (back.done()) {
            t += back.text + "\r\n";
            Info(t);
        } else {
            t = back.text;
            Error(t);
        }
    } else {
        t.clear();
        Info("Исходная БД не перемещалась: " + OneLine(work));
    }
    // The source goes back to the server that served it before the run,
    // also when someone stopped that server meanwhile.
    KeepServing(rFBOld);
    if (IsSourceRenamed) {
        if (const runrename::Outcome bad = runrename::To(fresh, cFileBad, runrename::IfHeld::kRefuse,
                                                       runrename::Journalled(Journal, fresh));
            bad.done())
            Info(bad.text);
        else
            Warning(bad.text);
    }
    if (!IsGBakOptimize())
        PutNewServerBack();
    // Tested once every server is back as it should be, and listens.
    dbserved::AwaitListener(p.rDBWork->Port);
    IsRevert = p.rDBWork->Connect();
    if (!IsRevert) {
        t += "Ошибка подключения БД \"Исходная\" " + OneLine(work);
        Error(t);
        lError = true;
        cError += "\r\n" + t;
    }
}

void TDBConvertor::PutNewServerBack() {
    // Only the run's own server is disabled; one that was there before goes
    // back as the run found it (disabled again when the run enabled it).
    if (IsFBNewInstalled)
        serverswap::DisableServer(rFBNew);
    else
        serverswap::PutServerBack(rFBNew, FBNewPortBefore, FBNewRanBefore, IsFBNewEnabled);
}

void TDBConvertor::KeepServing(TFirebirdItem* server) {
    if (server == nullptr || !FBOldRanBefore)
        return;
    const TServiceRec now = T_Service::ServiceByName(server->ServiceName);
    if (!now.Found() || now.State == TJclServiceState::ssRunning)
        return;
    // Stopped by someone else during the run; a server disabled meanwhile
    // stays so, and the journal stays for the next start.
    server->ServiceState = now.State;
    if (now.StartType == TJclServiceStartType::sstDisabled) {
        Warning("Служба " + OneLine(server->ServiceName) + " остановлена и отключена во время операции");
        return;
    }
    Warning("Служба " + OneLine(server->ServiceName) + " остановлена во время операции и запускается снова");
    ServingRestarted = server->ServiceStart();
}

void TDBConvertor::SwapServers() {
    TDBSysInfo& work = *rcParam->rDBWork;
    work.Firebird = rFBNew;
    work.Port = FBPortOld;
    serverswap::MoveServers(rFBOld, rFBNew, FBPortOld, FBPortNew);
}
