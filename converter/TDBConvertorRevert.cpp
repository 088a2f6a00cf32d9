// Step 7 of a run, which always runs: after success the new database takes
// the source's place (the source kept under a time-stamped name) and, when
// the version changed, the new server takes the old server's port; after a
// failure the source goes back and the new database is kept aside. Either
// way the services the run stopped are started again. No rename ever
// replaces a file.
#include "converter/TDBConvertor.h"
#include "converter/TParam.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "framework/text/DateTime.h"

#include <exception>

namespace {

const std::string kHead = "TDBConvertor.DBWorkRevert: ";

void Info(const std::string& text) { WriteLog("Info: " + kHead + text); }
void Warning(const std::string& text) { WriteLog("Warning: " + kHead + text); }
void Error(const std::string& text) { WriteLog("Error: " + kHead + text); }

// Renames without replacing anything. Either outcome's text goes into t and
// the log: after a rename that the step goes on reporting on it is added to
// t, otherwise it replaces t; a refusal is logged by logRefused.
bool Move(const std::string& from, const std::string& to, std::string& t, bool addDone,
          void (*logRefused)(const std::string&)) {
    if (T_File::FileRename(from, to)) {
        const std::string done = "Файл " + from + " переименован в " + to;
        t = addDone ? t + done + "\r\n" : done;
        Info(t);
        return true;
    }
    t = "Ошибка переименования файла " + from + " в " + to;
    logRefused(t);
    return false;
}

// The source's name with "_" and the time stamp before its extension; a name
// without an extension gets it at the end, so it never names the source.
std::string KeptSourceName(const std::string& file) {
    const std::string name = T_FileName::FileNameBackup(file);
    if (name != file)
        return name;
    return TParam::RoleFile(file, "_" + text::FormatDateTime("yyyymmdd_hhnnss", text::Now()));
}

} // namespace

bool TDBConvertor::DBWorkRevert() {
    Info("Start");
    IsRevert = IsServicesStart = false;
    cError.clear();
    std::string t;
    TParam& p = *rcParam;
    p.Disconnet();
    const std::string work = p.rDBWork->DBFile;
    const std::string renamed = p.rDBMain->DBFile;
    const std::string fresh = p.rDBFix->DBFile;

    if (lError) {
        PutSourceBack(t);
    } else if (Move(fresh, work, t, true, Error)) {
        if (!IsGBakOptimize())
            SwapServers();
        IsRevert = p.rDBWork->Refresh();
        if (!IsRevert) {
            t += "Ошибка подключения БД \"Исходная\" " + work;
            Error(t);
            cError += "\r\n" + t;
        }
        cFileBak = KeptSourceName(work);
        Move(renamed, cFileBak, t, false, Warning);
    } else {
        PutSourceBack(t);
    }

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
    return IsRevert && IsServicesStart;
}

void TDBConvertor::PutSourceBack(std::string& t) {
    TParam& p = *rcParam;
    const std::string work = p.rDBWork->DBFile;
    const std::string renamed = p.rDBMain->DBFile;
    const std::string fresh = p.rDBFix->DBFile;
    Move(renamed, work, t, true, Error);
    IsRevert = p.rDBWork->Connect();
    if (!IsRevert) {
        t += "Ошибка подключения БД \"Исходная\" " + work;
        Error(t);
        lError = true;
        cError += "\r\n" + t;
    }
    Move(fresh, cFileBad, t, false, Warning);
    if (!IsGBakOptimize() && rFBNew != nullptr) {
        rFBNew->ServiceStop();
        rFBNew->ServiceStartTypeSet(T_Service::ServiceStartTypeByName("Отключена"));
    }
}

void TDBConvertor::SwapServers() {
    // Both are stopped first, so that moving the ports restarts neither.
    for (TFirebirdItem* server : {rFBOld, rFBNew})
        if (server != nullptr)
            server->ServiceStop();
    if (rFBOld != nullptr)
        rFBOld->SetPort(FBPortNew);
    if (rFBNew != nullptr)
        rFBNew->SetPort(FBPortOld);
    TDBSysInfo& work = *rcParam->rDBWork;
    work.Firebird = rFBNew;
    work.Port = FBPortOld;
    if (rFBNew != nullptr)
        rFBNew->ServiceStart();
    if (rFBOld != nullptr)
        rFBOld->ServiceStartTypeSet(T_Service::ServiceStartTypeByName("Отключена"));
}
