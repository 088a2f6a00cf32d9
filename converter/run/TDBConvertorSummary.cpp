// The report of a run: which database is in place and where the other one
// is kept, the servers when the version changed, and the stopped services
// as they are at the end.
#include "converter/role/TParam.h"
#include "converter/run/TDBConvertor.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "framework/platform/TerminationSignals.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

namespace {

const char* const kBroken = "БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\n";

// The new server as it is when the run ends: installed by the run or there
// before, serving on its port or stopped.
std::string NewServerLines(const TSummaryServer& s) {
    if (!s.found)
        return "Новая служба Firebird " + std::to_string(s.fbNum) + " не найдена\r\n";
    const std::string port = fbconf::PortOrDefault(s.port);
    const std::string state = s.running    ? "работает через порт " + port
                              : s.disabled ? "остановлена и отключена (порт " + port + ")"
                                           : "остановлена (порт " + port + ")";
    const std::string server = s.installed ? "Установлена новая служба " + s.displayName + " для работы Firebird " +
                                                 s.version + ", которая " + state
                                           : "Служба " + s.displayName + " для работы Firebird " + s.version +
                                                 ", установленная ранее, " + state;
    return server + "\r\n" + "Файлы сервера размещаются в папке " + s.folder + "\r\n";
}

// Only a client that is there, and the system client only when the run set it.
std::string ClientLines(const TSummaryFacts& f) {
    std::string lines;
    if (!f.clientFolder.empty())
        lines += "Клиент Firebird установлен в папку " + f.clientFolder + "\r\n";
    if (f.systemClientSet)
        lines += "Системный клиент Firebird заменен на версию " + f.systemClientVersion + "\r\n";
    return lines;
}

// The new server took the old port.
std::string BlockS(const TSummaryFacts& f) {
    const TSummaryServer& o = f.oldServer;
    const std::string old = o.found ? "Старая служба " + o.displayName + " для работы Firebird " + o.version +
                                          " изменила порт на " + fbconf::PortOrDefault(o.port) + "\r\n"
                                    : "Старая служба Firebird " + std::to_string(o.fbNum) + " не найдена\r\n";
    return NewServerLines(f.newServer) + old + ClientLines(f);
}

// The source's server as the run leaves it, when it kept its port: as it
// was, or started again after someone stopped it, or not running.
std::string KeptServerState(const TSummaryServer& o) {
    if (!o.running)
        return o.disabled ? " НЕ ЗАПУЩЕНА: она остановлена и отключена" : " НЕ ЗАПУЩЕНА";
    return o.restarted ? " была остановлена во время операции и запущена снова" : " оставлена без изменения";
}

// The old server kept its port.
std::string BlockK(const TSummaryFacts& f) {
    const TSummaryServer& o = f.oldServer;
    const std::string old = o.found ? "Старая служба Firebird " + o.displayName + KeptServerState(o) + "\r\n"
                                    : "Старая служба Firebird " + std::to_string(o.fbNum) + " не найдена\r\n";
    return old + NewServerLines(f.newServer) + ClientLines(f);
}

// An optimisation names its server only when it is not as the run found it.
std::string OptimisedServerLine(const TSummaryFacts& f) {
    const TSummaryServer& o = f.oldServer;
    if (!o.found || (o.running && !o.restarted))
        return {};
    return "Служба Firebird " + o.displayName + KeptServerState(o) + "\r\n";
}

// Where the replaced source is: under its time-stamped name, or still under
// its renamed one when that rename was refused.
std::string KeptSourceLine(const TSummaryFacts& f) {
    if (f.bakExists)
        return "Сама исходная БД сохранена в файле " + f.bak + "\r\n";
    return "Сама исходная БД осталась в файле " + f.renamed + ", переименовать ее в " + f.bak +
           " не удалось\r\n";
}

// Where a new database that was made is kept: under its "_bad" name, or
// under its own when that move was refused; empty when none was made. A run
// that never renamed the source made none: such files are an earlier run's.
std::string KeptNew(const TSummaryFacts& f) {
    if (!f.sourceMoved)
        return {};
    return f.badExists ? f.bad : f.freshExists ? f.fresh : "";
}

std::string KeptNewLine(const TSummaryFacts& f) {
    if (KeptNew(f).empty())
        return {};
    return "Сама новая БД заменена сохранена в файле " + KeptNew(f) + " для дальнейшего исследования\r\n";
}

// The services the run stopped as they are at its end: each one that does
// not run is named with why.
std::string ServicesLines(const TSummaryFacts& f) {
    if (f.servicesStarted && f.servicesNotRunning.empty())
        return "Все остановленные службы запущены\r\n";
    std::string lines = "Возникли проблемы с запуском остановленных служб.\r\n";
    for (const std::string& why : f.servicesNotRunning)
        lines += why + "\r\n";
    return lines;
}

// The facts as the report shows them: paths and the servers' names and
// folders come from outside, each stands on one line of the report.
TSummaryServer Shown(TSummaryServer s) {
    for (std::string* value : {&s.displayName, &s.version, &s.port, &s.folder})
        *value = text::OneLine(*value);
    return s;
}

TSummaryFacts Shown(TSummaryFacts f) {
    for (std::string* value : {&f.work, &f.renamed, &f.bak, &f.bad, &f.fresh, &f.clientFolder, &f.systemClientVersion})
        *value = text::OneLine(*value);
    for (std::string& why : f.servicesNotRunning)
        why = text::OneLine(why);
    for (std::string& warning : f.argumentWarnings)
        warning = text::OneLine(warning);
    f.newServer = Shown(f.newServer);
    f.oldServer = Shown(f.oldServer);
    return f;
}

} // namespace

std::string TDBConvertor::SummaryText(const TSummaryFacts& facts) {
    const TSummaryFacts f = Shown(facts);
    const std::string o = f.operName;
    // A run that a termination signal cancelled says so instead of "with an error".
    // The step that failed the run says why, in its own words.
    const std::string failed =
        (f.cancelledBy.empty() ? o + " завершена с ошибкой" : o + " прервана: получен сигнал " + f.cancelledBy) +
        f.cError + "\r\n" + (f.failure.empty() ? "" : "Ошибка на шаге " + f.failure + "\r\n");
    // A run that failed before it renamed the source had nothing to put back.
    const std::string restored = f.sourceMoved ? "Исходная БД восстановлена из БД \"Переименованная\" в файл " + f.work
                                               : "Исходная БД не перемещалась, она в файле " + f.work;
    const std::string replaced = "Исходная БД заменена на новую и сохранена в файле " + f.work;
    std::string out = "\r\n" + std::string(86, '*') + "\r\n" + "***  Summary" + "\r\n" + std::string(86, '.') + "\r\n";
    // The server block follows where the new database is: in place, the new
    // server has the old port.
    if (f.finished && f.placed && f.revert) {
        // A service the run stopped that does not run again fails the final
        // step, and the run with it.
        if (f.bakExists && !f.badExists && f.servicesStarted)
            out += o + " успешно завершена\r\n" + replaced + "\r\n" + KeptSourceLine(f);
        else
            out += failed + replaced + "\r\n" + KeptSourceLine(f);
    } else if (f.finished && f.placed) {
        // A database in place that does not connect fails the run (its exit
        // says so too): what failed, and the journal kept for the next start.
        out += kBroken + failed + replaced + ", ОДНАКО НЕ ПРОШЛО ТЕСТОВОЕ ПОДКЛЮЧЕНИЕ \r\n" + KeptSourceLine(f);
    } else if (f.finished && f.revert) {
        // Every step went well, but the new database could not take the
        // source's place: the source went back.
        out += failed + restored + "\r\n";
        if (!KeptNew(f).empty())
            out += "Сама новая БД в рабочем состоянии, но не переименование в исзодную не получилось, сохранена в "
                   "файле " +
                   KeptNew(f) + " для дальнейшего исследования\r\n";
    } else if (f.revert) {
        out += failed + restored + "\r\n" + KeptNewLine(f);
    } else {
        out += kBroken + failed +
               (f.workExists ? restored + ", ОДНАКО НЕ ПРОШЛО ТЕСТОВОЕ ПОДКЛЮЧЕНИЕ \r\n"
                             : "НЕ УДАЛОСЬ получить файл БД \"Переименованная\" " + f.work +
                                   ", СЕЙЧАС ПРИЛОЖЕНИЯ НЕ МОГУТ РАБОТАТЬ С БАЗОЙ ДАННЫХ \r\n") +
               KeptNewLine(f);
    }
    if (!f.heldOffBy.empty())
        out += "Сигнал " + f.heldOffBy + " получен во время восстановления БД и отложен до его завершения\r\n";
    if (!f.optimize)
        out += f.placed ? BlockS(f) : BlockK(f);
    else
        out += OptimisedServerLine(f);
    out += ServicesLines(f);
    for (const std::string& warning : f.argumentWarnings)
        out += warning + "\r\n";
    return out + std::string(86, '*');
}

TSummaryServer TDBConvertor::SummaryServer(int fbNum) const {
    TSummaryServer s;
    s.fbNum = fbNum;
    const TFirebirdItem* item = rcParam->rFirebirdList->FindByFBNum(fbNum);
    if (item == nullptr)
        return s;
    s.found = true;
    s.displayName = item->DisplayName;
    s.version = item->FirebirdVer;
    s.port = item->FirebirdPort;
    s.folder = item->FirebirdDir;
    // What the service manager says now, not the list's snapshot.
    const TServiceRec now = T_Service::ServiceByName(item->ServiceName);
    s.running = now.State == TJclServiceState::ssRunning;
    s.disabled = now.StartType == TJclServiceStartType::sstDisabled;
    return s;
}

std::string TDBConvertor::SummaryToStr() {
    const TParam& p = *rcParam;
    TSummaryFacts f;
    f.operName = GetcOperName();
    f.finished = iStatus_id == kFinished;
    f.revert = IsRevert;
    f.placed = !cFileBak.empty();
    // A file of that name that the run did not move there is not the source.
    f.bakExists = IsSourceKept && T_File::FileExists(cFileBak);
    f.badExists = T_File::FileExists(cFileBad);
    f.fresh = p.rDBFix->DBFile;
    f.freshExists = T_File::FileExists(f.fresh);
    f.workExists = T_File::FileExists(p.rDBWork->DBFile);
    f.cError = cError;
    f.work = p.rDBWork->DBFile;
    f.renamed = p.rDBMain->DBFile;
    f.bak = cFileBak;
    f.bad = cFileBad;
    f.optimize = IsGBakOptimize();
    f.oldServer = SummaryServer(FBNumOld);
    f.oldServer.restarted = ServingRestarted;
    if (!f.optimize) {
        // The run's own versions: those of the roles "Новая" and
        // "Переименованная", fixed when the run began.
        const int newNum = FBNumNew;
        f.newServer = SummaryServer(newNum);
        f.newServer.installed = IsFBNewInstalled;
        const std::string client = p.rFirebirdList->FBClientFile(newNum);
        f.clientFolder = client.empty() ? std::string() : T_FileName::ExtractFileFolder(client);
        f.systemClientVersion = TFirebird::FBClientVers(fbkit::SystemFolder() + fbkit::kClientLibrary);
        f.systemClientSet = IsSystemClientSet;
    }
    f.servicesStarted = IsServicesStart;
    f.servicesNotRunning = p.ServicesNotRunning();
    f.argumentWarnings = p.ArgumentWarnings;
    if (CancelSignal() != 0)
        f.cancelledBy = platform::SignalName(CancelSignal());
    else
        f.failure = cFailure;
    if (HeldSignal() != 0)
        f.heldOffBy = platform::SignalName(HeldSignal());
    f.sourceMoved = IsSourceRenamed;
    return SummaryText(f);
}

bool TDBConvertor::SendReport() { return true; }
