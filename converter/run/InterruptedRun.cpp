#include "converter/run/InterruptedRun.h"

#include "converter/run/Guarded.h"
#include "converter/run/InterruptedServers.h"
#include "converter/run/KeptFile.h"
#include "converter/run/RunJournalAdvice.h"
#include "converter/run/TDBConvertor.h"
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
#include "framework/text/Escape.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <exception>
#include <optional>
#include <thread>

namespace {

using text::OneLine;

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

// head: the lines up to the one that tells the outcome; the alarm of a
// database that does not work goes before them.
InterruptedRun::Completion SummaryOf(InterruptedRun::Outcome outcome, bool works, const std::string& head,
                                     const std::string& rest) {
    const std::string stars(86, '*');
    const std::string headline = (works ? "" : "БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\n") + head;
    return {outcome, headline.substr(0, headline.find_last_not_of("\r\n") + 1),
            "\r\n" + stars + "\r\n***  Summary\r\n" + std::string(86, '.') + "\r\n" + headline + rest + stars};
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

// Why the file under the source's name cannot be told for the new database or the source.
std::string UndecidedText(const std::string& source, const std::string& reason) {
    return "Не удалось определить, новая или исходная БД в файле " + OneLine(source) + ": " + reason;
}

} // namespace

InterruptedRun::InterruptedRun(RunJournalData data, std::string journalFile)
    : data_(std::move(data)), journalFile_(std::move(journalFile)) {}

InterruptedRun::Completion InterruptedRun::CompleteAtStart(const std::string& journalFile) {
    std::optional<RunJournalData> data;
    try {
        data = RunJournal::Load(journalFile);
    } catch (const std::exception& e) {
        std::string text;
        std::error_code ec;
        platform::ReadFileBytes(journalFile, text, ec);
        const RunJournalData found = RunJournal::Salvage(text);
        bool works = !found.run.source.empty() && T_File::FileExists(found.run.source);
        // A port the journal no longer tells cannot be looked at.
        if (const std::optional<std::string> port = RunJournal::SalvageString(text, "portOld"); port && works)
            converter::Guarded(kHead + "Проверка сервера БД", [&] { works = InterruptedServers::PortServed(*port); });
        return SetAside(journalFile, found,
                        {.why = e.what(), .whole = false, .body = WhereTheFilesAre(found.run), .works = works});
    }
    if (!data)
        return {};
    InterruptedRun run(std::move(*data), journalFile);
    if (run.OwnerAlive()) {
        Warning("Журнал " + OneLine(journalFile) +
                " ведет работающая программа PID=" + std::to_string(run.data_.run.pid) + ", он не трогается");
        return {};
    }
    // Nothing here may keep the program from starting: the journal stays for
    // the next start then.
    try {
        // Nothing can be told of the files, and whatever is done to the
        // servers may contradict the ending the files will call for.
        if (const journaladvice::Away away = journaladvice::FilesAway(run.data_); away != journaladvice::Away::kNo)
            return run.AwaitFiles(away);
        if (const std::string gone = run.FilesGone(); !gone.empty()) {
            run.EndGbakPairGuarded();
            // The servers need no database file to be put back.
            converter::Guarded(kHead + "Службы серверов", [&run] {
                InterruptedServers servers(run.data_, InterruptedServers::Ending::kSourceBack);
                const std::string blocked = servers.Blocked(InterruptedServers::Next::kByHand);
                run.lines_ += blocked.empty() ? servers.Settle() : blocked;
            });
            return SetAside(journalFile, run.data_,
                            {.why = gone, .body = WhereTheFilesAre(run.data_.run) + run.lines_});
        }
        std::string undecided;
        const Placing placing = run.Placed(undecided);
        if (placing == Placing::kUndecided) {
            run.EndGbakPairGuarded();
            return SetAside(journalFile, run.data_, {.why = undecided, .body = run.UndecidedLines()});
        }
        return run.Complete(placing);
    } catch (const std::exception& e) {
        // What was done is in the log; the start says the run is not complete.
        Error(e.what());
        const RunJournalRun& r = run.data_.run;
        Completion completion = SummaryOf(
            Outcome::kNotYet, false,
            "Прерванная операция \"" + OneLine(r.operation) + "\" от " + OneLine(r.started) +
                " еще не завершена: программа продолжит ее при следующем запуске\r\n",
            "Ошибка завершения операции: " + OneLine(e.what()) + ". Журнал " + OneLine(journalFile) +
                " сохранен для следующего запуска\r\n");
        Error(completion.summary);
        return completion;
    }
}

// A run cannot be completed when nothing names its database, or when some of
// its files are in their folder but neither the database nor its renamed
// file: they were moved or removed by hand, and no later start would find
// them either. A folder without any of them may be a disk not mounted yet:
// the journal waits for it (journaladvice::FilesAway).
std::string InterruptedRun::FilesGone() const {
    const RunJournalRun& r = data_.run;
    if (r.source.empty())
        return "В журнале " + OneLine(journalFile_) + " не указан файл БД";
    if (T_File::FileExists(r.source) || (!r.renamed.empty() && T_File::FileExists(r.renamed)))
        return {};
    return "Файлы БД прерванной операции не найдены в папке " + T_FileName::ExtractFileFolder(r.source) +
           ", завершить ее при запуске нельзя";
}

std::string InterruptedRun::WhereTheFilesAre(const RunJournalRun& r) {
    std::string lines;
    if (r.source.empty())
        lines += "Имя файла БД в журнале не найдено: верните исходной БД ее имя (операция переименовывает ее, "
                 "добавляя к имени \"_\")\r\n";
    else if (T_File::FileExists(r.source)) {
        lines += "Файл БД " + OneLine(r.source) + " на месте\r\n";
        // Whether the run had put the new database there is not known.
        if (!r.renamed.empty() && T_File::FileExists(r.renamed))
            lines += "В файле " + OneLine(r.renamed) +
                     " может быть исходная БД (операция добавляет \"_\" к ее имени), а в файле " + OneLine(r.source) +
                     " новая: определите по дате создания БД (gstat -h), какая БД в каком "
                     "файле\r\n";
    } else if (!r.renamed.empty() && T_File::FileExists(r.renamed))
        lines += "Исходная БД находится в файле " + OneLine(r.renamed) + ": переименуйте его в " + OneLine(r.source) +
                 "\r\n";
    else if (!r.renamed.empty())
        lines += "БД была в файле " + OneLine(r.source) + ", операция переименовывает его в " + OneLine(r.renamed) +
                 ", но нет ни того, ни другого файла: если БД перенесена, проверьте, что программы работают с ней "
                 "на новом месте, иначе найдите исходную БД и верните ей имя " + OneLine(r.source) + "\r\n";
    else
        lines += "Файл БД " + OneLine(r.source) + " не найден: найдите исходную БД и верните ей это имя\r\n";
    return lines;
}

InterruptedRun::Completion InterruptedRun::SetAside(const std::string& journalFile, const RunJournalData& found,
                                                   const Aside& aside) {
    const RunJournalRun& r = found.run;
    // What the journal still says, and what is left to do by hand: nothing
    // is renamed on a guess.
    const std::string head = aside.why + "\r\n" + "Прерванная операция" +
                             (r.operation.empty() ? "" : " \"" + OneLine(r.operation) + "\"") +
                             (r.started.empty() ? "" : " от " + OneLine(r.started)) +
                             " не завершена, ее нужно завершить вручную\r\n";
    std::string lines = aside.body;
    std::string services;
    for (const std::string& name : found.Values(RunJournal::kServiceStop, "service"))
        services += (services.empty() ? "" : ", ") + OneLine(name);
    if (!services.empty())
        lines += "Операция останавливала службы: " + services + ". Запустите их, когда БД будет на месте\r\n";
    // A journal read only in part may have lost services it had stopped.
    if (!aside.whole)
        lines += std::string(services.empty() ? "Журнал не говорит, какие службы остановила операция"
                                              : "Журнал прочитан не полностью, операция могла остановить и другие "
                                                "службы") +
                 ": проверьте службы программ, работающих с БД, и запустите остановленные, когда БД будет на "
                 "месте\r\n";
    std::error_code ec;
    if (const std::string kept = keptfile::Move(journalFile, journalFile, ec); !kept.empty()) {
        Info("Файл " + OneLine(journalFile) + " переименован в " + OneLine(kept));
        lines += "Журнал сохранен в файле " + OneLine(kept) + "\r\n";
    } else {
        const std::string refused =
            "Ошибка переименования файла " + OneLine(journalFile) + ": " + keptfile::Reason(ec);
        Error(refused);
        lines += refused + ". Пока журнал на месте, новая операция не начнется\r\n";
    }
    Completion completion = SummaryOf(Outcome::kByHand, aside.works, head, lines);
    Error(completion.summary);
    return completion;
}

bool InterruptedRun::OwnerAlive() const {
    // Process ids and start times of another boot name other processes.
    if (!data_.run.boot.empty() && data_.run.boot != platform::BootId())
        return false;
    return platform::IsAlive({data_.run.pid, data_.run.pidStart});
}

InterruptedRun::Completion InterruptedRun::Complete(Placing placing) {
    const RunJournalRun& r = data_.run;
    LogFound();
    // Each part goes on whatever the one before met: the services are
    // started again in any case.
    EndGbakPairGuarded();
    InterruptedServers servers(data_, placing == Placing::kNew ? InterruptedServers::Ending::kNewInPlace
                                                               : InterruptedServers::Ending::kSourceBack);
    std::string blocked;
    if (!converter::Guarded(kHead + "Проверка служб серверов", [&] { blocked = servers.Blocked(); }))
        blocked = "Службы серверов Firebird оставлены как есть: их не удалось проверить\r\n";
    if (placing == Placing::kNew && !blocked.empty()) {
        // The placing is finished only with a server to serve the new
        // database: till then files and servers stay as the run left them.
        Line("Новая БД уже на месте исходной: " + OneLine(r.source) + ", операция не завершена");
        lines_ += blocked;
        converter::Guarded(kHead + "Запуск служб", [this] { StartServices(Servers::kHoldWhileBlocked); });
        Line("Файлы БД оставлены как есть. Журнал " + OneLine(journalFile_) + " сохранен для следующего запуска");
        return Report({.complete = false, .works = false});
    }
    converter::Guarded(kHead + "Восстановление БД", [this, placing] {
        if (placing == Placing::kNew)
            FinishPlacing();
        else
            PutSourceBack();
    });
    if (blocked.empty())
        converter::Guarded(kHead + "Службы серверов", [&] { lines_ += servers.Settle(); });
    else
        lines_ += blocked;
    converter::Guarded(kHead + "Запуск служб",
                       [&] { StartServices(blocked.empty() ? Servers::kStart : Servers::kHoldWhileBlocked); });

    const bool inPlace = T_File::FileExists(r.source);
    std::string notServed;
    if (!converter::Guarded(kHead + "Проверка сервера БД", [&] { notServed = servers.NotServed(); }))
        notServed = "службы серверов Firebird не удалось проверить";
    if (!inPlace)
        Line("Файл БД " + OneLine(r.source) + " НЕ ПОЛУЧЕН. Журнал " + OneLine(journalFile_) +
             " сохранен для следующего запуска");
    else if (!notServed.empty())
        Line("БД не обслуживается: " + notServed + ". Журнал " + OneLine(journalFile_) +
             " сохранен для следующего запуска");
    else if (!servicesOwed_.empty())
        Line("Журнал " + OneLine(journalFile_) + " сохранен для следующего запуска: не запущены службы " +
             servicesOwed_);
    return Report({.complete = inPlace && notServed.empty() && servicesOwed_.empty(),
                   .works = inPlace && notServed.empty()});
}

InterruptedRun::Completion InterruptedRun::AwaitFiles(journaladvice::Away away) {
    LogFound();
    EndGbakPairGuarded();
    // The product's services may run meanwhile: they only wait for the
    // database, whichever it will be. The servers wait for the files.
    converter::Guarded(kHead + "Запуск служб", [this] { StartServices(Servers::kHoldWhileAway); });
    const std::string folder = T_FileName::ExtractFileFolder(data_.run.source);
    Warning((away == journaladvice::Away::kFolder
                 ? "Папка " + OneLine(folder) + " недоступна"
                 : "В папке " + OneLine(folder) + " нет файлов БД прерванной операции") +
            ", журнал " + OneLine(journalFile_) + " сохранен для следующего запуска");
    Line("Файлы БД и службы серверов Firebird оставлены как есть. Журнал " + OneLine(journalFile_) +
         " сохранен для следующего запуска");
    lines_ += journaladvice::MissingFolder(data_, journalFile_, away);
    return Report({.complete = false, .works = false});
}

void InterruptedRun::LogFound() const {
    const RunJournalRun& r = data_.run;
    Info("Найден журнал незавершенной операции \"" + OneLine(r.operation) + "\" от " + OneLine(r.started) +
         " (PID=" + std::to_string(r.pid) + "): " + OneLine(journalFile_));
}

InterruptedRun::Completion InterruptedRun::Report(Verdict verdict) {
    const RunJournalRun& r = data_.run;
    Line(!servicesStarted_ ? "Возникли проблемы с запуском остановленных служб."
         : servicesHeld_    ? "Остальные остановленные службы запущены"
                            : "Все остановленные службы запущены");
    const std::string run = "Прерванная операция \"" + OneLine(r.operation) + "\" от " + OneLine(r.started);
    Completion completion =
        SummaryOf(verdict.complete ? Outcome::kCompleted : Outcome::kNotYet, verdict.works,
                  run + (verdict.complete ? " завершена при запуске программы"
                                          : " еще не завершена: программа продолжит ее при следующем запуске") +
                      "\r\n",
                  lines_);
    Info(completion.summary);
    if (verdict.complete) {
        std::error_code ec;
        if (!platform::RemoveTree(journalFile_, ec))
            Error("Ошибка удаления журнала " + OneLine(journalFile_) + ": " + platform::SystemErrorText(ec));
    }
    return completion;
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
            Info("Завершается процесс прерванной операции PID=" + std::to_string(p.pid) + " " + OneLine(p.exe));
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
    Info("В файле " + OneLine(r.source) + " не новая БД: БД создана " + now.Identity() + ", новая БД создана " +
         recorded);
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
    Info("В файле " + OneLine(r.source) +
         " не новая БД: это другой файл, чем тот, что был поставлен на место исходной");
    return Placing::kSource;
}

std::string InterruptedRun::UndecidedLines() const {
    const RunJournalRun& r = data_.run;
    std::string lines = "Операция уже ставила новую БД на место исходной: в файле " + OneLine(r.source) +
                        " может быть как новая БД, так и исходная\r\n";
    if (!r.renamed.empty() && T_File::FileExists(r.renamed))
        lines += "В файле " + OneLine(r.renamed) + " может быть исходная БД\r\n";
    if (!r.bad.empty() && T_File::FileExists(r.bad))
        lines += "В файле " + OneLine(r.bad) + " может быть новая БД\r\n";
    lines += "Файлы оставлены как есть. Определите по дате создания БД (gstat -h), какая БД в каком файле: под "
             "именем " + OneLine(r.source) + " должна остаться одна из них, другую сохраните под другим именем\r\n";
    if (const std::string servers = journaladvice::ServersOfEitherEnding(data_); !servers.empty())
        lines += "Службы серверов Firebird оставлены как есть. " + servers;
    return lines;
}

void InterruptedRun::FinishPlacing() {
    const RunJournalRun& r = data_.run;
    Info("Новая БД уже на месте исходной: " + OneLine(r.source));
    Line("Новая БД уже была на месте исходной: " + OneLine(r.source));
    if (T_File::FileExists(r.renamed)) {
        std::error_code ec;
        if (const std::string kept = keptfile::Move(r.renamed, r.source, ec); !kept.empty()) {
            Info("Файл " + OneLine(r.renamed) + " переименован в " + OneLine(kept));
            Line("Сама исходная БД сохранена в файле " + OneLine(kept));
        } else {
            Error("Ошибка переименования файла " + OneLine(r.renamed) + ": " + keptfile::Reason(ec));
            Line("Сама исходная БД осталась в файле " + OneLine(r.renamed));
        }
    }
    // The source is kept under its time-stamped name: the copy is only a copy.
    if (T_File::FileExists(r.clone) && T_File::FileDelete(r.clone))
        Info("Удален файл " + OneLine(r.clone));
}

void InterruptedRun::PutSourceBack() {
    const RunJournalRun& r = data_.run;
    if (!T_File::FileExists(r.source)) {
        if (!T_File::FileExists(r.renamed)) {
            Error("Не найден ни файл " + OneLine(r.source) + ", ни файл " + OneLine(r.renamed));
        } else {
            Line(Move(r.renamed, r.source) ? "Исходная БД восстановлена из БД \"Переименованная\" в файл " + r.source
                                           : "Исходная БД осталась в файле " + OneLine(r.renamed));
        }
    } else {
        Info("Исходная БД на месте: " + OneLine(r.source));
        Line("Исходная БД на месте: " + OneLine(r.source));
        if (T_File::FileExists(r.renamed)) {
            Warning("Файл " + OneLine(r.renamed) + " оставлен как есть: исходная БД на месте");
            Line("БД \"Переименованная\" оставлена в файле " + OneLine(r.renamed) + ": файл " + OneLine(r.source) +
                 " уже был на месте");
        }
    }
    if (T_File::FileExists(r.fresh)) {
        const std::string bad = MoveToFree(r.fresh, r.bad);
        Line(!bad.empty() ? "Сама новая БД сохранена в файле " + OneLine(bad) + " для дальнейшего исследования"
                          : "Сама новая БД осталась в файле " + OneLine(r.fresh));
    } else if (T_File::FileExists(r.bad) && MadeTheBadName()) {
        // The final step had moved it there already.
        Line("Сама новая БД сохранена в файле " + OneLine(r.bad) + " для дальнейшего исследования");
    }
    // With the source back the copy gfix examined is only a copy.
    if (T_File::FileExists(r.source) && T_File::FileExists(r.clone) && T_File::FileDelete(r.clone))
        Info("Удален файл " + OneLine(r.clone));
}

// A "_bad" file of an earlier run goes to a time-stamped name before the
// source is renamed; after that, or once the final step has begun, one
// under that name is this run's new database.
bool InterruptedRun::MadeTheBadName() const {
    return data_.Has(RunJournal::kPlace) || journaladvice::SourceRenamed(data_);
}

void InterruptedRun::StartServices(Servers servers) {
    std::vector<std::string> serverNames;
    if (servers != Servers::kStart)
        for (const auto& item : TFirebird().Items)
            serverNames.push_back(item->ServiceName);
    for (const std::string& name : data_.Values(RunJournal::kServiceStop, "service")) {
        if (std::find(serverNames.begin(), serverNames.end(), name) != serverNames.end()) {
            Info("Служба сервера Firebird " + OneLine(name) + " не запускается до следующего запуска программы");
            servicesHeld_ = true;
            servicesOwed_ += (servicesOwed_.empty() ? "" : ", ") + OneLine(name);
            Line("Служба сервера Firebird " + OneLine(name) +
                 (servers == Servers::kHoldWhileAway ? " не запускается, пока файлы БД недоступны"
                                                     : " не запускается, пока операция не завершена"));
            continue;
        }
        TServiceRec rec = WaitSettled(name);
        for (int attempt = 1;
             attempt <= kServiceStartAttempts && rec.Name != "none" && rec.State != TJclServiceState::ssRunning;
             ++attempt) {
            Info("Запуск службы " + OneLine(name) + (attempt > 1 ? " попытка " + std::to_string(attempt) : ""));
            const TServiceRec start = T_Service::ServiceStart(name, 0);
            const std::string& error = start.Error;
            rec = WaitSettled(name);
            if (rec.State != TJclServiceState::ssRunning)
                Warning("Ошибка запуска службы " + OneLine(name) + (error.empty() ? "" : ": " + error));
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
            Warning("Служба " + OneLine(name) + " не найдена");
            Line("Служба " + OneLine(name) + " не найдена");
            continue;
        }
        servicesOwed_ += (servicesOwed_.empty() ? "" : ", ") + OneLine(name);
        Line("Служба " + OneLine(name) + " не запущена");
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

std::string InterruptedRun::MoveToFree(const std::string& from, const std::string& name) {
    if (!platform::NameExists(name))
        return Move(from, name) ? name : std::string();
    std::error_code ec;
    if (const std::string kept = keptfile::Move(from, name, ec); !kept.empty()) {
        Info("Файл " + OneLine(from) + " переименован в " + OneLine(kept));
        return kept;
    }
    const std::string text = "Ошибка переименования файла " + from + ": " + keptfile::Reason(ec);
    Error(text);
    Line(text);
    return {};
}
