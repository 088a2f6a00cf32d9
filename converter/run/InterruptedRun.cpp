#include "converter/run/InterruptedRun.h"

#include "converter/role/DatabaseServed.h"
#include "converter/run/Guarded.h"
#include "converter/run/InterruptedServers.h"
#include "converter/run/KeptFile.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/ServiceStartLoop.h"
#include "converter/servers/TFirebird.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/Processes.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <exception>
#include <optional>

namespace {

using text::OneLine;
using runfiles::Placing;

const std::string kHead = interrupted::kLogHead;
// A stop the dead run had asked for may still be under way, and a start
// takes a moment: both are waited out.
constexpr int kPendingSeconds = 30;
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

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

InterruptedRun::InterruptedRun(RunJournalData data, std::string journalFile)
    : data_(std::move(data)), journalFile_(std::move(journalFile)), journal_(journalFile_) {
    journal_.Continue(data_);
}

InterruptedRun::Completion InterruptedRun::CompleteAtStart(const std::string& journalFile) {
    std::optional<RunJournalData> data;
    try {
        data = RunJournal::Load(journalFile);
    } catch (const std::exception& e) {
        // A library's or the system's own words go to the log only.
        Error(e.what());
        std::string text;
        std::error_code ec;
        platform::ReadFileBytes(journalFile, text, ec);
        const RunJournalData found = RunJournal::Salvage(text);
        bool works = !found.run.source.empty() && T_File::FileExists(found.run.source);
        // A port the journal no longer tells cannot be looked at.
        if (const std::optional<std::string> port = RunJournal::SalvageString(text, "portOld"); port && works)
            converter::Guarded(kHead + "Проверка сервера БД",
                               [&] { works = dbserved::NotServed(*port, found.run.source).empty(); });
        return SetAside(journalFile, found,
                        {.why = "Журнал выполнения " + OneLine(journalFile) + " не читается",
                         .readWhole = false,
                         .body = runfiles::WhereTheFilesAre(found.run),
                         .works = works});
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
        if (run.data_.Has(RunJournal::kCompleted))
            return run.RemoveCompleted();
        // Nothing can be told of the files, and whatever is done to the
        // servers may contradict the ending the files will call for.
        if (const journaladvice::Away away = journaladvice::FilesAway(run.data_); away != journaladvice::Away::kNo)
            return run.AwaitFiles(away);
        if (const std::string gone = runfiles::FilesGone(run.data_, journalFile); !gone.empty()) {
            run.EndGbakPairGuarded();
            // The servers need no database file to be put back.
            converter::Guarded(kHead + "Службы серверов", [&run] {
                InterruptedServers servers(run.data_, InterruptedServers::Ending::kSourceBack);
                const std::string blocked = servers.Blocked(InterruptedServers::Next::kByHand);
                run.lines_ += blocked.empty() ? servers.Settle(run.journal_) : blocked;
            });
            return SetAside(journalFile, run.data_,
                            {.why = gone, .body = runfiles::WhereTheFilesAre(run.data_.run) + run.lines_});
        }
        std::string undecided;
        const Placing placing = runfiles::Placed(run.data_, undecided);
        if (placing == Placing::kUndecided) {
            run.EndGbakPairGuarded();
            return SetAside(journalFile, run.data_, {.why = undecided, .body = runfiles::UndecidedLines(run.data_)});
        }
        return run.Complete(placing);
    } catch (const std::exception& e) {
        // What was done is in the log; the start says the run is not complete.
        Error(e.what());
        Completion completion = interrupted::Summary(Outcome::kNotYet, false, interrupted::NotYetLine(run.data_.run),
                                                     "Ошибка завершения операции: " + OneLine(e.what()) +
                                                         ". Журнал " + OneLine(journalFile) +
                                                         " сохранен для следующего запуска\r\n");
        Error(completion.summary);
        return completion;
    }
}

InterruptedRun::Completion InterruptedRun::SetAside(const std::string& journalFile, const RunJournalData& found,
                                                   const Aside& aside) {
    // What the journal still says, and what is left to do by hand: nothing
    // is renamed on a guess.
    const runrename::Outcome kept = runrename::ToKept(journalFile, journalFile);
    // A journal that cannot be read says at once where it went.
    const std::string why = aside.why + (!aside.readWhole && kept.done() ? ": он сохранен в файле " +
                                                                               OneLine(kept.name)
                                                                         : std::string());
    const std::string head =
        why + "\r\n" + interrupted::RunName(found.run) + " не завершена, ее нужно завершить вручную\r\n";
    std::string lines = aside.body;
    std::string services;
    for (const std::string& name : found.Values(RunJournal::kServiceStop, "service"))
        services += (services.empty() ? "" : ", ") + OneLine(name);
    if (!services.empty())
        lines += "Операция останавливала службы: " + services + ". Запустите их, когда БД будет на месте\r\n";
    // A journal read only in part may have lost services it had stopped.
    if (!aside.readWhole)
        lines += std::string(services.empty() ? "Журнал не говорит, какие службы остановила операция"
                                              : "Журнал прочитан не полностью, операция могла остановить и другие "
                                                "службы") +
                 ": проверьте службы программ, работающих с БД, и запустите остановленные, когда БД будет на "
                 "месте\r\n";
    if (kept.done()) {
        Info(kept.text);
        lines += "Журнал сохранен в файле " + OneLine(kept.name) + "\r\n";
    } else {
        Error(kept.text);
        lines += kept.text + ". Пока журнал на месте, новая операция не начнется\r\n";
    }
    Completion completion = interrupted::Summary(Outcome::kByHand, aside.works, head, lines);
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
    placing_ = placing;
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
        converter::Guarded(kHead + "Службы серверов", [&] { lines_ += servers.Settle(journal_); });
    else
        lines_ += blocked;
    converter::Guarded(kHead + "Запуск служб",
                       [&] { StartServices(blocked.empty() ? Servers::kStart : Servers::kHoldWhileBlocked); });

    // Served only when a server on the database's port opens it, after
    // every server and service is as this start leaves it.
    const bool inPlace = T_File::FileExists(r.source);
    std::string notServed;
    if (!converter::Guarded(kHead + "Проверка сервера БД", [&] { notServed = servers.NotServed(); }))
        notServed = "службы серверов Firebird не удалось проверить";
    if (!inPlace)
        Line("Файл БД " + OneLine(r.source) + " НЕ ПОЛУЧЕН. Журнал " + OneLine(journalFile_) +
             " сохранен для следующего запуска");
    if (inPlace && !notServed.empty())
        Line("БД не обслуживается: " + notServed + ". Журнал " + OneLine(journalFile_) +
             " сохранен для следующего запуска");
    if (inPlace && !servicesOwed_.empty())
        Line("Журнал " + OneLine(journalFile_) + " сохранен для следующего запуска: не запущены службы " +
             servicesOwed_);
    return Report({.complete = inPlace && notServed.empty() && servicesOwed_.empty(),
                   .works = inPlace && notServed.empty()});
}

InterruptedRun::Completion InterruptedRun::AwaitFiles(journaladvice::Away away) {
    LogFound();
    EndGbakPairGuarded();
    // The servers wait for the files, and so do the product's programs.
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

InterruptedRun::Completion InterruptedRun::RemoveCompleted() {
    const RunJournalRun& r = data_.run;
    LogFound();
    Info("Операция уже была завершена, удаляется только ее журнал");
    // Said to be served only when it is, whatever was so before.
    const RunJournalAction* place = data_.Last(RunJournal::kPlace);
    const std::string port = place != nullptr ? place->Field("portOld") : r.portOld;
    std::string notServed;
    if (!converter::Guarded(kHead + "Проверка сервера БД", [&] { notServed = dbserved::NotServed(port, r.source); }))
        notServed = "подключение к БД не проверено";
    if (!notServed.empty())
        Line("БД не обслуживается: " + notServed);
    if (!journal_.Finish()) {
        Line(journaladvice::NotRemoved(journal_.LastError(), true));
        return interrupted::Summary(Outcome::kNotYet, notServed.empty(),
                                    interrupted::RunName(r) + " была завершена ранее, но ее журнал " +
                                        OneLine(journalFile_) + " не удален\r\n",
                                    lines_);
    }
    Completion completion =
        interrupted::Summary(Outcome::kCompleted, notServed.empty(),
                             interrupted::RunName(r) + " была завершена ранее: ее журнал " +
                                 OneLine(journalFile_) + " удален\r\n",
                             lines_);
    Info(completion.summary);
    return completion;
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
    // Complete only with the journal gone: one left behind would make every
    // later start complete the run again, and start the services the
    // administrator stopped since. Recorded first, the next start only
    // removes it.
    bool complete = verdict.complete;
    if (complete) {
        const bool recorded = journal_.Record(RunJournal::kCompleted);
        if (!journal_.Finish()) {
            complete = false;
            Line(journaladvice::NotRemoved(journal_.LastError(), recorded));
        }
    }
    Completion completion = interrupted::Summary(
        complete ? Outcome::kCompleted : Outcome::kNotYet, verdict.works,
        complete ? interrupted::RunName(r) + (placing_ == Placing::kNew
                                                  ? " завершена при запуске программы: новая БД на месте исходной\r\n"
                                                  : " отменена при запуске программы: исходная БД на месте\r\n")
                 : interrupted::NotYetLine(r),
        lines_);
    Info(completion.summary);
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

bool InterruptedRun::Logged(const runrename::Outcome& renamed) {
    if (renamed.done()) {
        Info(renamed.text);
        return true;
    }
    Error(renamed.text);
    Line(renamed.text);
    return false;
}

void InterruptedRun::FinishPlacing() {
    const RunJournalRun& r = data_.run;
    Info("Новая БД уже на месте исходной: " + OneLine(r.source));
    Line("Новая БД уже была на месте исходной: " + OneLine(r.source));
    bool sourceKept = true;
    if (T_File::FileExists(r.renamed)) {
        const runrename::Outcome kept =
            runrename::ToKept(r.renamed, r.source, runrename::Journalled(journal_, r.renamed));
        if (Logged(kept))
            Line("Сама исходная БД сохранена в файле " + OneLine(kept.name));
        else
            Line("Сама исходная БД осталась в файле " + OneLine(r.renamed));
    } else if (const std::string kept = runfiles::WentTo(data_, r.renamed); !kept.empty()) {
        // Kept by the run's final step or by a start cut off after it.
        Line("Сама исходная БД сохранена в файле " + OneLine(kept));
    } else {
        sourceKept = false;
        Warning("Исходная БД не найдена ни в файле " + OneLine(r.renamed) + ", ни под сохраненным именем");
    }
    // With the source kept the copy gfix examined is only a copy.
    if (sourceKept && T_File::FileExists(r.clone) && T_File::FileDelete(r.clone))
        Info("Удален файл " + OneLine(r.clone));
}

void InterruptedRun::PutSourceBack() {
    const RunJournalRun& r = data_.run;
    if (!T_File::FileExists(r.source)) {
        if (!T_File::FileExists(r.renamed)) {
            Error("Не найден ни файл " + OneLine(r.source) + ", ни файл " + OneLine(r.renamed));
        } else {
            // The name goes back whoever holds the file: it only restores it.
            const runrename::Outcome back =
                runrename::To(r.renamed, r.source, runrename::IfHeld::kRename,
                              runrename::Journalled(journal_, r.renamed));
            Line(Logged(back) ? "Исходная БД восстановлена из БД \"Переименованная\" в файл " + OneLine(r.source)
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
        const runrename::Outcome bad =
            runrename::ToFree(r.fresh, r.bad, runrename::Journalled(journal_, r.fresh));
        Line(Logged(bad) ? "Сама новая БД сохранена в файле " + OneLine(bad.name) + " для дальнейшего исследования"
                         : "Сама новая БД осталась в файле " + OneLine(r.fresh));
    } else if (const std::string bad = runfiles::WentTo(data_, r.fresh); !bad.empty()) {
        // Moved aside by the final step or by a start cut off after it.
        Line("Сама новая БД сохранена в файле " + OneLine(bad) + " для дальнейшего исследования");
    } else if (T_File::FileExists(r.bad) && runfiles::MadeTheBadName(data_)) {
        // The final step had moved it there already.
        Line("Сама новая БД сохранена в файле " + OneLine(r.bad) + " для дальнейшего исследования");
    }
    // With the source back the copy gfix examined is only a copy.
    if (T_File::FileExists(r.source) && T_File::FileExists(r.clone) && T_File::FileDelete(r.clone))
        Info("Удален файл " + OneLine(r.clone));
}

void InterruptedRun::StartServices(Servers servers) {
    // The run's own servers wait for the ending; every other server it
    // stopped (attached to the database from another server) does not.
    std::vector<std::string> held;
    if (servers != Servers::kStart)
        held = InterruptedServers::RunServers(data_);
    std::vector<std::string> firebird;
    for (const auto& item : TFirebird().Items)
        firebird.push_back(item->ServiceName);
    // A program of the product started while the database is not under its
    // name would attach to whatever the server still holds open.
    const bool inPlace = T_File::FileExists(data_.run.source);
    for (const std::string& name : data_.Values(RunJournal::kServiceStop, "service")) {
        std::string why;
        if (Listed(held, name))
            why = servers == Servers::kHoldWhileAway ? "пока файлы БД недоступны" : "пока операция не завершена";
        else if (!inPlace && !Listed(firebird, name))
            why = "пока БД не на месте: файла " + OneLine(data_.run.source) + " нет";
        if (!why.empty()) {
            Info("Служба " + OneLine(name) + " не запускается до следующего запуска программы");
            servicesHeld_ = true;
            servicesOwed_ += (servicesOwed_.empty() ? "" : ", ") + OneLine(name);
            Line((Listed(firebird, name) ? "Служба сервера Firebird " : "Служба ") + OneLine(name) +
                 " не запускается, " + why);
            continue;
        }
        if (T_Service::ServiceByName(name).State == TJclServiceState::ssRunning)
            continue;
        // A stop the dead run had asked for may still be under way: each
        // attempt waits it out.
        servicestart::Options options;
        options.attempts = kServiceStartAttempts;
        options.pollSeconds = kPendingSeconds;
        options.logHead = kHead.substr(0, kHead.size() - 2);
        const servicestart::Result started = servicestart::StartUntilRunning(name, options);
        if (started.Running())
            continue;
        servicesStarted_ = false;
        Line(started.why);
        // A service that is gone is owed no start.
        if (started.outcome != servicestart::Outcome::kGone)
            servicesOwed_ += (servicesOwed_.empty() ? "" : ", ") + OneLine(name);
    }
}
