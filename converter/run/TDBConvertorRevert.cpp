// Step 7 of a run, which always runs: after success the new database takes
// the source's place (the source kept under a time-stamped name) and, when
// the version changed, the new server takes the old server's port; after a
// failure the source goes back and the new database is kept aside. Either
// way the services the run stopped are started again. No rename ever
// replaces a file.
#include "converter/role/TParam.h"
#include "converter/run/Guarded.h"
#include "converter/run/KeptFile.h"
#include "converter/run/TDBConvertor.h"
#include "converter/servers/FirebirdConf.h"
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

// Renames without replacing anything. Either outcome's text goes into t and
// the log: after a rename that the step goes on reporting on it is added to
// t, otherwise it replaces t; a refusal is logged by logRefused.
bool Move(const std::string& from, const std::string& to, std::string& t, bool addDone,
          void (*logRefused)(const std::string&)) {
    if (T_File::FileRename(from, to)) {
        const std::string done = "Файл " + OneLine(from) + " переименован в " + OneLine(to);
        t = addDone ? t + done + "\r\n" : done;
        Info(t);
        return true;
    }
    t = "Ошибка переименования файла " + OneLine(from) + " в " + OneLine(to);
    logRefused(t);
    return false;
}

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
        if (!lError && (recorded = RecordPlace(t)) && Move(fresh, work, t, true, Error)) {
            completed = PutNewInPlace(t);
            return;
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
    try {
        IsServicesStart = p.ServicesStart();
        if (!IsServicesStart) {
            t = "Ошибка запуска служб: " + p.StoppedServicesToStr(true);
            Warning(t);
            cError += "\r\n" + t;
        }
    } catch (const std::exception& e) {
        IsServicesStart = false;
        Warning(std::string("Ошибка запуска служб: ") + e.what());
    }
    // A database that is not under its name, or not served, when the step
    // ends is left to the next start to settle: the journal stays.
    // The new server a swap started, or the source's server when it served
    // before the run: a server that did not is not waited for.
    const bool swapped = IsNewPlaced && !IsGBakOptimize();
    const TFirebirdItem* serving = swapped ? rFBNew : FBOldRanBefore ? rFBOld : nullptr;
    const bool served = serving == nullptr ||
                        T_Service::ServiceByName(serving->ServiceName).State == TJclServiceState::ssRunning;
    if (T_File::FileExists(work) && !served && Journal.IsOpen()) {
        t = "БД не обслуживается: служба " + OneLine(serving->ServiceName) + " не запущена. Журнал выполнения " +
            OneLine(Journal.File()) +
            " сохранен: незавершенная операция будет завершена при следующем запуске программы";
        Error(t);
        cError += "\r\n" + t;
    } else if (T_File::FileExists(work)) {
        Journal.Finish();
    } else if (Journal.IsOpen()) {
        t = "Файл БД " + OneLine(work) + " не получен, журнал выполнения " + OneLine(Journal.File()) +
            " сохранен: незавершенная операция будет завершена при следующем запуске программы";
        Error(t);
        cError += "\r\n" + t;
    }
    return IsRevert && IsServicesStart && (runFailed || completed);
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
    std::error_code ec;
    const std::string kept = keptfile::Move(renamed, work, ec, [&](const std::string& name) {
        cFileBak = name;
        return recorded = Journal.Record(RunJournal::kRename, {{"from", renamed}, {"to", name}});
    });
    if (!kept.empty()) {
        IsSourceKept = true;
        t = "Файл " + OneLine(renamed) + " переименован в " + OneLine(kept);
        Info(t);
        return true;
    }
    t = recorded ? "Ошибка переименования файла " + OneLine(renamed) + " в " + OneLine(cFileBak) + ": " +
                       keptfile::Reason(ec)
                 : Journal.LastError() + ": файл " + OneLine(renamed) + " не переименован в " + OneLine(cFileBak);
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
        Move(renamed, work, t, true, Error);
    } else {
        t.clear();
        Info("Исходная БД не перемещалась: " + OneLine(work));
    }
    // The source goes back to the server that served it before the run,
    // also when someone stopped that server meanwhile.
    KeepServing(rFBOld);
    IsRevert = p.rDBWork->Connect();
    if (!IsRevert) {
        t += "Ошибка подключения БД \"Исходная\" " + OneLine(work);
        Error(t);
        lError = true;
        cError += "\r\n" + t;
    }
    if (IsSourceRenamed)
        Move(fresh, cFileBad, t, false, Warning);
    if (!IsGBakOptimize())
        PutNewServerBack();
}

void TDBConvertor::PutNewServerBack() {
    // Only the run's own server is disabled; one that was there before goes
    // back as the run found it (disabled again when the run enabled it).
    if (IsFBNewInstalled)
        DisableServer(rFBNew);
    else
        PutServerBack(rFBNew, FBNewPortBefore, FBNewRanBefore, IsFBNewEnabled);
}

void TDBConvertor::KeepServing(TFirebirdItem* server) {
    if (server == nullptr || !FBOldRanBefore)
        return;
    const TServiceRec now = T_Service::ServiceByName(server->ServiceName);
    if (now.Name == "none" || now.State == TJclServiceState::ssRunning)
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
    MoveServers(rFBOld, rFBNew, FBPortOld, FBPortNew);
}

void TDBConvertor::MoveServers(TFirebirdItem* oldServer, TFirebirdItem* newServer, const std::string& portOld,
                               const std::string& portNew) {
    const std::string port = fbconf::PortOrDefault(portOld);
    auto on = [](const TFirebirdItem* server, const std::string& p) {
        return fbconf::PortOrDefault(server->FirebirdPort) == p;
    };
    if (newServer != nullptr && newServer->ServiceState == TJclServiceState::ssRunning && on(newServer, port)) {
        // The new server serves the port already: it keeps running, and the
        // old one only has to leave the port.
        if (oldServer != nullptr) {
            oldServer->ServiceStop();
            if (on(oldServer, port))
                oldServer->SetPort(portNew);
        }
    } else {
        // Both are stopped first, so that moving the ports restarts neither.
        for (TFirebirdItem* server : {oldServer, newServer})
            if (server != nullptr)
                server->ServiceStop();
        if (oldServer != nullptr && !on(oldServer, fbconf::PortOrDefault(portNew)))
            oldServer->SetPort(portNew);
        if (newServer != nullptr) {
            if (!on(newServer, port))
                newServer->SetPort(portOld);
            newServer->ServiceStart();
        }
    }
    if (oldServer != nullptr && !oldServer->DisabledNow())
        oldServer->ServiceStartTypeSet(TJclServiceStartType::sstDisabled);
}

void TDBConvertor::DisableServer(TFirebirdItem* server) {
    if (server == nullptr)
        return;
    server->ServiceStop();
    // Marked as disabled by a failed run: the next conversion enables it again.
    server->DisableAfterFailure();
}

void TDBConvertor::PutServerBack(TFirebirdItem* server, const std::string& port, bool running, bool disabled) {
    if (server == nullptr)
        return;
    // An empty port and 3050 are one port: the server is not restarted for it.
    if (fbconf::PortOrDefault(server->FirebirdPort) != fbconf::PortOrDefault(port))
        server->SetPort(port);
    if (disabled)
        DisableServer(server);
    else if (running)
        server->ServiceStart();
    else
        server->ServiceStop();
}
