#include "converter/run/InterruptedRun.h"

#include "converter/run/Guarded.h"
#include "converter/run/RunJournalAdvice.h"
#include "converter/run/TDBConvertor.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/TFirebird.h"
#include "framework/db/FbDatabaseHeader.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/Processes.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <exception>
#include <optional>
#include <thread>

namespace {

const std::string kHead = "InterruptedRun.Complete: ";
// A stop the dead run had asked for may still be under way, and a start
// takes a moment: both are waited out, a second at a time.
constexpr int kPendingPolls = 30;
constexpr int kServiceStartAttempts = 3;

void Info(const std::string& text) {
    WriteLog("Info: " + kHead + text);
}
void Warning(const std::string& text) {
    WriteLog("Warning: " + kHead + text);
}
void Error(const std::string& text) {
    WriteLog("Error: " + kHead + text);
}

std::string SummaryOf(bool broken, const std::string& lines) {
    const std::string stars(86, '*');
    return "\r\n" + stars + "\r\n***  Summary\r\n" + std::string(86, '.') + "\r\n" +
           (broken ? "БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\n" : "") + lines + stars;
}

bool Pending(TJclServiceState state) {
    return state == TJclServiceState::ssStopPending || state == TJclServiceState::ssStartPending;
}

TServiceRec WaitSettled(const std::string& name) {
    TServiceRec rec = T_Service::ServiceByName(name);
    for (int i = 0; i < kPendingPolls && Pending(rec.State); ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        rec = T_Service::ServiceByName(name);
    }
    return rec;
}

TFirebirdItem* ServerByService(const TFirebird& list, const std::string& service, int fbNum) {
    if (!service.empty()) {
        for (const auto& item : list.Items)
            if (item->ServiceName == service)
                return item.get();
        return nullptr;
    }
    return list.FindByFBNum(fbNum);
}

// The major version of a server; 0 when its version is not known.
int MajorOf(const TFirebirdItem& server) {
    try {
        return server.FBNum();
    } catch (const std::exception&) {
        return 0;
    }
}

// How a server's service is, for the summary: one that is to run, and one
// that may be stopped (as it is, not as it was asked to be).
std::string RunningText(const std::string& service) {
    return T_Service::ServiceByName(service).State == TJclServiceState::ssRunning ? " работает" : " НЕ ЗАПУЩЕНА";
}
std::string StateText(const std::string& service) {
    const TServiceRec now = T_Service::ServiceByName(service);
    return now.State == TJclServiceState::ssRunning             ? " работает"
           : now.StartType == TJclServiceStartType::sstDisabled ? " остановлена и отключена"
                                                                : " остановлена";
}

// Why the file under the source's name cannot be told for the new database or the source.
std::string UndecidedText(const std::string& source, const std::string& reason) {
    return "Не удалось определить, новая или исходная БД в файле " + source + ": " + reason;
}

} // namespace

InterruptedRun::InterruptedRun(RunJournalData data, std::string journalFile)
    : data_(std::move(data)), journalFile_(std::move(journalFile)) {}

std::string InterruptedRun::CompleteAtStart(const std::string& journalFile) {
    std::optional<RunJournalData> data;
    try {
        data = RunJournal::Load(journalFile);
    } catch (const std::exception& e) {
        std::string text;
        std::error_code ec;
        platform::ReadFileBytes(journalFile, text, ec);
        const RunJournalData found = RunJournal::Salvage(text);
        bool broken = found.run.source.empty() || !T_File::FileExists(found.run.source);
        // A port the journal no longer tells cannot be looked at.
        if (const std::optional<std::string> port = RunJournal::SalvageString(text, "portOld"); port && !broken)
            converter::Guarded(kHead + "Проверка сервера БД", [&] { broken = !PortServed(*port); });
        return SetAside(journalFile, found, e.what(), false, WhereTheFilesAre(found.run), broken);
    }
    if (!data)
        return {};
    InterruptedRun run(std::move(*data), journalFile);
    if (run.OwnerAlive()) {
        Warning("Журнал " + journalFile + " ведет работающая программа PID=" + std::to_string(run.data_.run.pid) +
                ", он не трогается");
        return {};
    }
    // Nothing here may keep the program from starting: the journal stays for
    // the next start then.
    try {
        if (const std::string gone = run.FilesGone(); !gone.empty()) {
            run.EndGbakPairGuarded();
            // The servers need no database file to be put back.
            converter::Guarded(kHead + "Службы серверов", [&run] { run.SettleServers(); });
            return SetAside(journalFile, run.data_, gone, true, WhereTheFilesAre(run.data_.run) + run.lines_, true);
        }
        // Nothing can be told of the files, and whatever is done to the
        // servers may contradict the ending the folder will call for.
        if (!T_File::FolderExists(T_FileName::ExtractFileFolder(run.data_.run.source)))
            return run.AwaitFolder();
        std::string undecided;
        const Placing placing = run.Placed(undecided);
        if (placing == Placing::kUndecided) {
            run.EndGbakPairGuarded();
            return SetAside(journalFile, run.data_, undecided, true, run.UndecidedLines(), true);
        }
        return run.Complete(placing);
    } catch (const std::exception& e) {
        Error(e.what());
    }
    return {};
}

// A run cannot be completed when nothing names its database or neither the
// database nor its renamed file is in a folder that is there: the files were
// moved or removed by hand, and no later start would find them either. A
// folder that is not there (a disk not mounted yet, a share not connected)
// may come back: the journal waits for it.
std::string InterruptedRun::FilesGone() const {
    const RunJournalRun& r = data_.run;
    if (r.source.empty())
        return "В журнале " + journalFile_ + " не указан файл БД";
    const std::string folder = T_FileName::ExtractFileFolder(r.source);
    if (T_File::FileExists(r.source) || (!r.renamed.empty() && T_File::FileExists(r.renamed)) ||
        !T_File::FolderExists(folder))
        return {};
    return "Файлы БД прерванной операции не найдены в папке " + folder + ", завершить ее при запуске нельзя";
}

std::string InterruptedRun::WhereTheFilesAre(const RunJournalRun& r) {
    std::string lines;
    if (r.source.empty())
        lines += "Имя файла БД в журнале не найдено: верните исходной БД ее имя (операция переименовывает ее, "
                 "добавляя к имени \"_\")\r\n";
    else if (T_File::FileExists(r.source)) {
        lines += "Файл БД " + r.source + " на месте\r\n";
        // Whether the run had put the new database there is not known.
        if (!r.renamed.empty() && T_File::FileExists(r.renamed))
            lines += "В файле " + r.renamed + " может быть исходная БД (операция добавляет \"_\" к ее имени), а в "
                     "файле " + r.source + " новая: определите по дате создания БД (gstat -h), какая БД в каком "
                     "файле\r\n";
    } else if (!r.renamed.empty() && T_File::FileExists(r.renamed))
        lines += "Исходная БД находится в файле " + r.renamed + ": переименуйте его в " + r.source + "\r\n";
    else if (!r.renamed.empty())
        lines += "БД была в файле " + r.source + ", операция переименовывает его в " + r.renamed +
                 ", но нет ни того, ни другого файла: если БД перенесена, проверьте, что программы работают с ней "
                 "на новом месте, иначе найдите исходную БД и верните ей имя " + r.source + "\r\n";
    else
        lines += "Файл БД " + r.source + " не найден: найдите исходную БД и верните ей это имя\r\n";
    return lines;
}

std::string InterruptedRun::SetAside(const std::string& journalFile, const RunJournalData& found,
                                     const std::string& why, bool whole, const std::string& body, bool broken) {
    const RunJournalRun& r = found.run;
    // What the journal still says, and what is left to do by hand: nothing
    // is renamed on a guess.
    std::string lines = why + "\r\n";
    lines += "Прерванная операция" + (r.operation.empty() ? "" : " \"" + r.operation + "\"") +
             (r.started.empty() ? "" : " от " + r.started) + " не завершена, ее нужно завершить вручную\r\n";
    lines += body;
    std::string services;
    for (const std::string& name : found.Values(RunJournal::kServiceStop, "service"))
        services += (services.empty() ? "" : ", ") + name;
    if (!services.empty())
        lines += "Операция останавливала службы: " + services + ". Запустите их, когда БД будет на месте\r\n";
    // A journal read only in part may have lost services it had stopped.
    if (!whole)
        lines += std::string(services.empty() ? "Журнал не говорит, какие службы остановила операция"
                                              : "Журнал прочитан не полностью, операция могла остановить и другие "
                                                "службы") +
                 ": проверьте службы программ, работающих с БД, и запустите остановленные, когда БД будет на "
                 "месте\r\n";
    const std::string kept = TDBConvertor::KeptName(journalFile);
    std::error_code ec;
    if (platform::MoveFileNoReplace(journalFile, kept, ec)) {
        Info("Файл " + journalFile + " переименован в " + kept);
        lines += "Журнал сохранен в файле " + kept + "\r\n";
    } else {
        const std::string refused =
            "Ошибка переименования файла " + journalFile + " в " + kept + ": " + platform::SystemErrorText(ec);
        Error(refused);
        lines += refused + ". Пока журнал на месте, новая операция не начнется\r\n";
    }
    const std::string summary = SummaryOf(broken, lines);
    Error(summary);
    return summary;
}

bool InterruptedRun::OwnerAlive() const {
    // Process ids and start times of another boot name other processes.
    if (!data_.run.boot.empty() && data_.run.boot != platform::BootId())
        return false;
    return platform::IsAlive({data_.run.pid, data_.run.pidStart});
}

std::string InterruptedRun::Complete(Placing placing) {
    const RunJournalRun& r = data_.run;
    LogFound();
    // Each part goes on whatever the one before met: the services are
    // started again in any case.
    EndGbakPairGuarded();
    converter::Guarded(kHead + "Восстановление БД", [this, placing] {
        if (placing == Placing::kNew)
            FinishPlacing();
        else
            PutSourceBack();
    });
    converter::Guarded(kHead + "Запуск служб", [this] { StartServices(true); });

    const bool inPlace = T_File::FileExists(r.source);
    std::string notServed;
    converter::Guarded(kHead + "Проверка сервера БД", [&] { notServed = NotServed(placing); });
    if (!inPlace)
        Line("Файл БД " + r.source + " НЕ ПОЛУЧЕН. Журнал " + journalFile_ + " сохранен для следующего запуска");
    else if (!notServed.empty())
        Line("БД не обслуживается: " + notServed + ". Журнал " + journalFile_ + " сохранен для следующего запуска");
    else if (!servicesOwed_.empty())
        Line("Журнал " + journalFile_ + " сохранен для следующего запуска: не запущены службы " + servicesOwed_);
    const bool done = inPlace && notServed.empty() && servicesOwed_.empty();
    return Report(done, !inPlace || !notServed.empty());
}

std::string InterruptedRun::AwaitFolder() {
    LogFound();
    EndGbakPairGuarded();
    // The product's services may run meanwhile: they only wait for the
    // database, whichever it will be. The servers wait for the folder.
    converter::Guarded(kHead + "Запуск служб", [this] { StartServices(false); });
    Warning("Папка " + T_FileName::ExtractFileFolder(data_.run.source) + " недоступна, журнал " + journalFile_ +
            " сохранен для следующего запуска");
    Line("Файлы БД и службы серверов Firebird оставлены как есть. Журнал " + journalFile_ +
         " сохранен для следующего запуска");
    lines_ += journaladvice::MissingFolder(data_, journalFile_);
    return Report(false, true);
}

void InterruptedRun::LogFound() const {
    const RunJournalRun& r = data_.run;
    Info("Найден журнал незавершенной операции \"" + r.operation + "\" от " + r.started +
         " (PID=" + std::to_string(r.pid) + "): " + journalFile_);
}

std::string InterruptedRun::Report(bool done, bool broken) {
    const RunJournalRun& r = data_.run;
    Line(!servicesStarted_ ? "Возникли проблемы с запуском остановленных служб."
         : servicesHeld_    ? "Остальные остановленные службы запущены"
                            : "Все остановленные службы запущены");
    const std::string run = "Прерванная операция \"" + r.operation + "\" от " + r.started;
    lines_ = (done ? run + " завершена при запуске программы\r\n"
                   : run + " еще не завершена: программа продолжит ее при следующем запуске\r\n") +
             lines_;
    const std::string summary = SummaryOf(broken, lines_);
    Info(summary);
    if (done) {
        std::error_code ec;
        if (!platform::RemoveTree(journalFile_, ec))
            Error("Ошибка удаления журнала " + journalFile_ + ": " + platform::SystemErrorText(ec));
    }
    return summary;
}

// The server that serves the database once the run is completed: the new
// one of a conversion whose new database stays, else the source's. A server
// the journal does not name and the machine does not have cannot be waited
// for; one it names must run on the database's port.
std::string InterruptedRun::NotServed(Placing placing) const {
    const RunJournalRun& r = data_.run;
    const RunJournalAction* place = data_.Last(RunJournal::kPlace);
    const bool fresh = placing == Placing::kNew && r.fbNumOld != r.fbNumNew;
    std::string service = place != nullptr ? place->Field(fresh ? "newService" : "oldService") : std::string();
    if (service.empty() && fresh)
        if (const RunJournalAction* chosen = data_.Last(RunJournal::kServerNew))
            service = chosen->Field("service");
    const std::string port = fbconf::PortOrDefault(place != nullptr ? place->Field("portOld") : r.portOld);
    const int fbNum = fresh ? r.fbNumNew : r.fbNumOld;
    const TFirebird list;
    const TFirebirdItem* server = nullptr;
    if (!service.empty()) {
        server = ServerByService(list, service, fbNum);
        if (server == nullptr)
            return "служба " + service + " не найдена";
    } else {
        // Named by nothing: a server of the version on the database's port,
        // running when there are several.
        bool ofTheVersion = false;
        for (const auto& item : list.Items) {
            if (MajorOf(*item) != fbNum)
                continue;
            ofTheVersion = true;
            if (fbconf::PortOrDefault(item->FirebirdPort) == port &&
                (server == nullptr || item->ServiceState == TJclServiceState::ssRunning))
                server = item.get();
        }
        if (server == nullptr)
            return ofTheVersion ? "на порту " + port + " нет службы сервера Firebird " + std::to_string(fbNum)
                                : std::string();
    }
    if (server->ServiceState != TJclServiceState::ssRunning)
        return "служба " + server->ServiceName + " не запущена";
    if (fbconf::PortOrDefault(server->FirebirdPort) != port)
        return "служба " + server->ServiceName + " работает на порту " + fbconf::PortOrDefault(server->FirebirdPort) +
               ", а не на порту БД " + port;
    return {};
}

bool InterruptedRun::PortServed(const std::string& port) {
    const TFirebird list;
    for (const auto& item : list.Items)
        if (item->ServiceState == TJclServiceState::ssRunning &&
            fbconf::PortOrDefault(item->FirebirdPort) == fbconf::PortOrDefault(port))
            return true;
    return false;
}

void InterruptedRun::EndGbakPairGuarded() {
    converter::Guarded(kHead + "Завершение gbak", [this] { EndGbakPair(); });
}

// Only processes of the recorded group, and only while it is still that
// group: of the same boot, its leader either gone or the very process started
// then (a group id is free again once its group is empty, and a new group of
// that id has a new leader). Of its members only gbak processes started no
// earlier are ended; the leader (the command file's shell) too.
void InterruptedRun::EndGbakPair() {
    const std::string gbak = fbkit::Program("gbak");
    const std::string boot = platform::BootId();
    for (const RunJournalAction& a : data_.actions) {
        if (a.action != RunJournal::kGbak)
            continue;
        const int pgid = std::stoi(a.Field("pgid"));
        const uint64_t start = std::stoull(a.Field("start"));
        if (pgid <= 1 || (!a.Field("boot").empty() && a.Field("boot") != boot))
            continue;
        if (const auto leader = platform::ReadProcStat(pgid); leader && leader->startTime != start)
            continue;
        for (const platform::ProcessEntry& p : platform::ListProcesses()) {
            if (p.pgid != pgid)
                continue;
            // A zombie has ended already: nothing to end, nothing to log.
            const auto stat = platform::ReadProcStat(p.pid);
            if (!stat || stat->state == 'Z')
                continue;
            const bool leader = p.pid == pgid && stat->startTime == start;
            const bool member = p.pid != pgid && stat->startTime >= start && platform::SameExeName(p.exe, gbak);
            if (!leader && !member)
                continue;
            std::error_code ec;
            const platform::ProcessRef process = platform::ProcessRef::Open(p.pid, ec);
            if (!process || process.Exe() != p.exe)
                continue;
            Info("Завершается процесс прерванной операции PID=" + std::to_string(p.pid) + " " + p.exe);
            if (!process.Signal(SIGKILL, ec))
                Error("Процесс PID=" + std::to_string(p.pid) + " не завершен: " + platform::SystemErrorText(ec));
            else if (!process.WaitEnd(std::chrono::seconds(30)))
                Error("Процесс PID=" + std::to_string(p.pid) + " не завершился за 30 с");
        }
    }
}

// Only the database the final step recorded counts, told by its header: a
// file moved back there (by the final step, whose undo record was lost, or
// by hand) or a copy of the source put over it (which keeps its inode, and
// may be larger) is not the new database. A copy of the new database is. A
// file whose header cannot be read is not guessed at.
InterruptedRun::Placing InterruptedRun::Placed(std::string& why) const {
    const RunJournalRun& r = data_.run;
    const RunJournalAction* place = data_.Last(RunJournal::kPlace);
    if (place == nullptr || data_.Has(RunJournal::kPlaceUndone) || T_File::FileExists(r.fresh) ||
        !T_File::FileExists(r.source))
        return Placing::kSource;
    const std::string recorded = place->Field("database");
    if (recorded.empty())
        return PlacedByFile(*place, why);
    fb::DatabaseHeader now;
    std::string error;
    if (!fb::ReadDatabaseHeader(r.source, now, error)) {
        Warning(error);
        why = UndecidedText(r.source, error);
        return Placing::kUndecided;
    }
    if (now.Identity() == recorded)
        return Placing::kNew;
    Info("В файле " + r.source + " не новая БД: БД создана " + now.Identity() + ", новая БД создана " + recorded);
    return Placing::kSource;
}

// The rule of the journals that name the placed file by device, inode and
// size. Device and inode stay with the rename; a database only grows while
// it is served, never shrinks. A device's number holds only within a boot
// (disks, volumes and btrfs subvolumes may be numbered anew by the next
// one), while the inode of a file in that folder stays: after a power
// failure the inode and the size alone tell the new database from the
// source.
InterruptedRun::Placing InterruptedRun::PlacedByFile(const RunJournalAction& place, std::string& why) const {
    const RunJournalRun& r = data_.run;
    auto number = [](const std::string& text, auto& value) {
        return !text.empty() && std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
    };
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    if (!number(place.Field("device"), device) || !number(place.Field("inode"), inode) ||
        !number(place.Field("size"), size)) {
        why = UndecidedText(r.source, "журнал не говорит, по каким признакам узнать новую БД");
        return Placing::kUndecided;
    }
    platform::FileIdentity now;
    std::error_code ec;
    if (!platform::IdentifyFile(r.source, now, ec)) {
        why = UndecidedText(r.source, platform::SystemErrorText(ec));
        return Placing::kUndecided;
    }
    const bool sameBoot = !r.boot.empty() && r.boot == platform::BootId();
    if ((!sameBoot || device == now.device) && inode == now.inode && now.size >= size)
        return Placing::kNew;
    Info("В файле " + r.source + " не новая БД: это другой файл, чем тот, что был поставлен на место исходной");
    return Placing::kSource;
}

std::string InterruptedRun::UndecidedLines() const {
    const RunJournalRun& r = data_.run;
    std::string lines = "Операция уже ставила новую БД на место исходной: в файле " + r.source +
                        " может быть как новая БД, так и исходная\r\n";
    if (!r.renamed.empty() && T_File::FileExists(r.renamed))
        lines += "В файле " + r.renamed + " может быть исходная БД\r\n";
    if (!r.bad.empty() && T_File::FileExists(r.bad))
        lines += "В файле " + r.bad + " может быть новая БД\r\n";
    lines += "Файлы оставлены как есть. Определите по дате создания БД (gstat -h), какая БД в каком файле: под "
             "именем " + r.source + " должна остаться одна из них, другую сохраните под другим именем\r\n";
    if (const std::string servers = journaladvice::ServersOfEitherEnding(data_); !servers.empty())
        lines += "Службы серверов Firebird оставлены как есть. " + servers;
    return lines;
}

void InterruptedRun::FinishPlacing() {
    const RunJournalRun& r = data_.run;
    const RunJournalAction& place = *data_.Last(RunJournal::kPlace);
    Info("Новая БД уже на месте исходной: " + r.source);
    Line("Новая БД уже была на месте исходной: " + r.source);
    if (r.fbNumOld != r.fbNumNew) {
        const TFirebird list;
        TFirebirdItem* oldServer = ServerByService(list, place.Field("oldService"), r.fbNumOld);
        TFirebirdItem* newServer = ServerByService(list, place.Field("newService"), r.fbNumNew);
        // A failed run, or a completion that took it for one, may have
        // disabled the new server with its mark: it serves now.
        if (newServer != nullptr && newServer->DisabledNow())
            if (const std::optional<TJclServiceStartType> before = newServer->FailedRunMark())
                newServer->EnableAfterFailure(*before);
        TDBConvertor::MoveServers(oldServer, newServer, place.Field("portOld"), place.Field("portNew"));
        if (newServer != nullptr)
            Line("Служба " + newServer->ServiceName + " на порту " + fbconf::PortOrDefault(newServer->FirebirdPort) +
                 RunningText(newServer->ServiceName));
        if (oldServer != nullptr)
            Line("Старая служба " + oldServer->ServiceName + " на порту " +
                 fbconf::PortOrDefault(oldServer->FirebirdPort) + StateText(oldServer->ServiceName));
    }
    if (T_File::FileExists(r.renamed)) {
        const std::string kept = TDBConvertor::KeptName(r.source);
        Line(Move(r.renamed, kept) ? "Сама исходная БД сохранена в файле " + kept
                                   : "Сама исходная БД осталась в файле " + r.renamed);
    }
    // The source is kept under its time-stamped name: the copy is only a copy.
    if (T_File::FileExists(r.clone) && T_File::FileDelete(r.clone))
        Info("Удален файл " + r.clone);
}

void InterruptedRun::PutSourceBack() {
    const RunJournalRun& r = data_.run;
    if (!T_File::FileExists(r.source)) {
        if (!T_File::FileExists(r.renamed)) {
            Error("Не найден ни файл " + r.source + ", ни файл " + r.renamed);
        } else {
            Line(Move(r.renamed, r.source) ? "Исходная БД восстановлена из БД \"Переименованная\" в файл " + r.source
                                           : "Исходная БД осталась в файле " + r.renamed);
        }
    } else {
        Info("Исходная БД на месте: " + r.source);
        Line("Исходная БД на месте: " + r.source);
        if (T_File::FileExists(r.renamed)) {
            Warning("Файл " + r.renamed + " оставлен как есть: исходная БД на месте");
            Line("БД \"Переименованная\" оставлена в файле " + r.renamed + ": файл " + r.source +
                 " уже был на месте");
        }
    }
    if (T_File::FileExists(r.fresh)) {
        const std::string bad = FreeName(r.bad);
        Line(Move(r.fresh, bad) ? "Сама новая БД сохранена в файле " + bad + " для дальнейшего исследования"
                                : "Сама новая БД осталась в файле " + r.fresh);
    } else if (T_File::FileExists(r.bad) && MadeTheBadName()) {
        // The final step had moved it there already.
        Line("Сама новая БД сохранена в файле " + r.bad + " для дальнейшего исследования");
    }
    // With the source back the copy gfix examined is only a copy.
    if (T_File::FileExists(r.source) && T_File::FileExists(r.clone) && T_File::FileDelete(r.clone))
        Info("Удален файл " + r.clone);
    SettleServers();
}

void InterruptedRun::SettleServers() {
    if (data_.run.fbNumOld == data_.run.fbNumNew)
        return;
    SettleNewServer();
    PutOldServerBack();
}

// Once the new database was placed the servers may have begun their swap;
// with the source back, its server goes back to its port and its start type
// and runs.
void InterruptedRun::PutOldServerBack() {
    const RunJournalAction* place = data_.Last(RunJournal::kPlace);
    if (place == nullptr || data_.Has(RunJournal::kPlaceUndone))
        return;
    const TFirebird list;
    TFirebirdItem* server = ServerByService(list, place->Field("oldService"), data_.run.fbNumOld);
    if (server == nullptr)
        return;
    if (const std::string startType = place->Field("oldStartType"); !startType.empty()) {
        const TJclServiceStartType was = T_Service::ServiceStartTypeByName(startType);
        if (server->ServiceStartType != was)
            server->ServiceStartTypeSet(was);
    }
    TDBConvertor::PutServerBack(server, place->Field("portOld"), true, false);
    Line("Служба " + server->ServiceName + " исходной БД на порту " + fbconf::PortOrDefault(server->FirebirdPort) +
         RunningText(server->ServiceName));
}

// A "_bad" file of an earlier run goes to a time-stamped name before the
// source is renamed; after that, or once the final step has begun, one
// under that name is this run's new database.
bool InterruptedRun::MadeTheBadName() const {
    return data_.Has(RunJournal::kPlace) || journaladvice::SourceRenamed(data_);
}

// Only a server the run installed is stopped and disabled; one that was there
// before goes back to the port and the state the run found it in (disabled
// again when the run had enabled it).
void InterruptedRun::SettleNewServer() {
    const RunJournalRun& r = data_.run;
    const std::vector<std::string> installed = data_.Values(RunJournal::kServerInstall, "fbNum");
    const bool own = std::find(installed.begin(), installed.end(), std::to_string(r.fbNumNew)) != installed.end();
    const RunJournalAction* chosen = data_.Last(RunJournal::kServerNew);
    if (!own && chosen == nullptr)
        return;
    const TFirebird list;
    TFirebirdItem* server = ServerByService(list, chosen != nullptr ? chosen->Field("service") : "", r.fbNumNew);
    if (server == nullptr)
        return;
    if (own) {
        TDBConvertor::DisableServer(server);
        Line("Новая служба " + server->ServiceName + StateText(server->ServiceName));
        return;
    }
    const std::vector<std::string> enabled = data_.Values(RunJournal::kServerEnable, "service");
    const bool disabled = std::find(enabled.begin(), enabled.end(), server->ServiceName) != enabled.end();
    TDBConvertor::PutServerBack(server, chosen->Field("port"), chosen->Field("running") == "1", disabled);
    Line("Служба " + server->ServiceName + ", установленная ранее, на порту " +
         fbconf::PortOrDefault(server->FirebirdPort) + StateText(server->ServiceName));
}

void InterruptedRun::StartServices(bool servers) {
    std::vector<std::string> serverNames;
    if (!servers)
        for (const auto& item : TFirebird().Items)
            serverNames.push_back(item->ServiceName);
    for (const std::string& name : data_.Values(RunJournal::kServiceStop, "service")) {
        if (std::find(serverNames.begin(), serverNames.end(), name) != serverNames.end()) {
            Info("Служба сервера Firebird " + name + " не запускается до следующего запуска программы");
            servicesHeld_ = true;
            servicesOwed_ += (servicesOwed_.empty() ? "" : ", ") + name;
            Line("Служба сервера Firebird " + name + " не запускается, пока папка БД недоступна");
            continue;
        }
        TServiceRec rec = WaitSettled(name);
        for (int attempt = 1;
             attempt <= kServiceStartAttempts && rec.Name != "none" && rec.State != TJclServiceState::ssRunning;
             ++attempt) {
            Info("Запуск службы " + name + (attempt > 1 ? " попытка " + std::to_string(attempt) : ""));
            const TServiceRec start = T_Service::ServiceStart(name, 0);
            const std::string& error = start.Error;
            rec = WaitSettled(name);
            if (rec.State != TJclServiceState::ssRunning)
                Warning("Ошибка запуска службы " + name + (error.empty() ? "" : ": " + error));
            // A start refused for good is not tried again, whatever state the
            // service is in, nor one it took and then ended by itself; one
            // refused for a reason that may pass (it met a pending stop, ...)
            // is.
            const TServiceRefusal refusal = T_Service::Refusal(start);
            if (refusal == TServiceRefusal::srForGood ||
                (refusal == TServiceRefusal::srNone && rec.State == TJclServiceState::ssStopped))
                break;
        }
        if (rec.State == TJclServiceState::ssRunning)
            continue;
        servicesStarted_ = false;
        if (rec.Name == "none") {
            // A service that is gone is owed no start.
            Warning("Служба " + name + " не найдена");
            Line("Служба " + name + " не найдена");
            continue;
        }
        servicesOwed_ += (servicesOwed_.empty() ? "" : ", ") + name;
        Line("Служба " + name + " не запущена");
    }
}

bool InterruptedRun::Move(const std::string& from, const std::string& to) {
    if (T_File::FileRename(from, to)) {
        Info("Файл " + from + " переименован в " + to);
        return true;
    }
    const std::string text = "Ошибка переименования файла " + from + " в " + to;
    Error(text);
    Line(text);
    return false;
}

std::string InterruptedRun::FreeName(const std::string& file) {
    return T_File::FileExists(file) ? TDBConvertor::KeptName(file) : file;
}
