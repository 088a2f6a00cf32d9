#include "converter/run/InterruptedServers.h"

#include "converter/role/DatabaseServed.h"
#include "converter/run/InterruptedSummary.h"
#include "converter/run/RunJournalAdvice.h"
#include "converter/run/ServerSwap.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/ServerCanRun.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_File.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using text::OneLine;

using S = TJclServiceState;
using T = TJclServiceStartType;

void Warning(const std::string& text) { WriteLog(std::string("Warning: ") + interrupted::kLogHead + text); }

// The server the journal names by its service; unnamed, the one of the version.
TFirebirdItem* ByService(const TFirebird& list, const std::string& service, int fbNum) {
    return service.empty() ? list.FindByFBNum(fbNum) : list.FindByService(service);
}

std::string PortOf(const TFirebirdItem& server) { return fbconf::PortOrDefault(server.FirebirdPort); }

// The service manager's word, not the list's snapshot.
TServiceRec ServiceNow(const TFirebirdItem& server) { return T_Service::ServiceByName(server.ServiceName); }

bool Serves(const TFirebirdItem& server, const std::string& port) {
    return PortOf(server) == port && ServiceNow(server).State == S::ssRunning;
}

const char* const kListUnread = "список служб не прочитан";

// The program of a service's quoted command line; empty when it is not
// quoted (an unquoted path with blanks cannot be told from its arguments).
std::string QuotedProgram(const std::string& commandLine) {
    const size_t start = commandLine.find_first_not_of(" \t");
    if (start == std::string::npos || commandLine[start] != '"')
        return {};
    const size_t end = commandLine.find('"', start + 1);
    return end == std::string::npos ? std::string() : commandLine.substr(start + 1, end - start - 1);
}

// How a server's service is, for the summary: one that is to run, and one
// that may be stopped (as it is, not as it was asked to be).
std::string RunningText(const TFirebirdItem& server) {
    return ServiceNow(server).State == S::ssRunning ? " работает" : " НЕ ЗАПУЩЕНА";
}
std::string StateText(const TFirebirdItem& server) {
    const TServiceRec now = ServiceNow(server);
    return now.State == S::ssRunning           ? " работает"
           : now.StartType == T::sstDisabled ? " остановлена и отключена"
                                             : " остановлена";
}

// Puts the servers back as they were found: first those that did not run,
// off the port they may have taken, then those that ran, on their ports.
// The services that are not as found afterwards, by name.
std::string PutBackAsFound(const TFirebird& list, const std::vector<InterruptedServers::AsFound>& found) {
    for (const bool running : {false, true})
        for (const InterruptedServers::AsFound& f : found) {
            TFirebirdItem* item = list.FindByService(f.service);
            if (f.running != running || item == nullptr)
                continue;
            TFirebirdItem& server = *item;
            server.ServiceState = ServiceNow(server).State;
            if (!running)
                server.ServiceStop();
            if (PortOf(server) != f.port)
                server.SetPort(f.port);
            if (ServiceNow(server).StartType != f.startType) {
                if (f.startType == T::sstDisabled && f.marked)
                    server.DisableAfterFailure(); // marked again with the start type its mark had given it
                else if (server.ServiceStartTypeSet(f.startType) && f.startType != T::sstDisabled)
                    server.ForgetFailedRunMark();
            }
            if (running)
                server.ServiceStart();
        }
    std::string notBack;
    for (const InterruptedServers::AsFound& f : found) {
        const TFirebirdItem* server = list.FindByService(f.service);
        const TServiceRec now = T_Service::ServiceByName(f.service);
        if (server == nullptr || PortOf(*server) != f.port || now.StartType != f.startType ||
            (now.State == S::ssRunning) != f.running)
            notBack += (notBack.empty() ? "" : ", ") + OneLine(f.service);
    }
    return notBack;
}

} // namespace

InterruptedServers::InterruptedServers(const RunJournalData& data, Ending ending) : data_(data), ending_(ending) {
    const RunJournalAction* place = data_.Last(RunJournal::kPlace);
    port_ = fbconf::PortOrDefault(place != nullptr ? place->Field("portOld") : data_.run.portOld);
}

InterruptedServers::Target InterruptedServers::FindTarget(const TFirebird& list) const {
    const RunJournalRun& r = data_.run;
    const RunJournalAction* place = data_.Last(RunJournal::kPlace);
    std::string service = place != nullptr ? place->Field(NewTakesPort() ? "newService" : "oldService") : std::string();
    if (service.empty() && NewTakesPort())
        if (const RunJournalAction* chosen = data_.Last(RunJournal::kServerNew))
            service = chosen->Field("service");
    const int fbNum = NewTakesPort() ? r.fbNumNew : r.fbNumOld;
    Target target;
    if (!service.empty()) {
        target.server = ByService(list, service, fbNum);
        if (target.server == nullptr)
            target.missing = "служба " + OneLine(service) + " не найдена";
        return target;
    }
    // Named by nothing: a server of the version on the database's port,
    // running when there are several.
    bool ofTheVersion = false;
    for (const auto& item : list.Items) {
        if (TFirebird::MajorOrNone(*item) != fbNum)
            continue;
        ofTheVersion = true;
        if (PortOf(*item) == port_ && (target.server == nullptr || item->ServiceState == S::ssRunning))
            target.server = item.get();
    }
    // No server of the version at all leaves nothing to wait for before
    // the servers are settled, but nothing serves the database either.
    if (target.server == nullptr) {
        target.missing = (ofTheVersion ? "на порту " + OneLine(port_) + " нет службы сервера Firebird "
                                       : "нет службы сервера Firebird ") +
                         std::to_string(fbNum);
        target.blocks = ofTheVersion || NewTakesPort();
    }
    return target;
}

TFirebirdItem* InterruptedServers::FindOther(const TFirebird& list) const {
    if (!Conversion())
        return nullptr;
    const RunJournalRun& r = data_.run;
    if (NewTakesPort()) {
        const RunJournalAction* place = data_.Last(RunJournal::kPlace);
        return ByService(list, place != nullptr ? place->Field("oldService") : std::string(), r.fbNumOld);
    }
    const RunJournalAction* chosen = data_.Last(RunJournal::kServerNew);
    if (!OwnNewServer() && chosen == nullptr)
        return nullptr;
    return ByService(list, chosen != nullptr ? chosen->Field("service") : std::string(), r.fbNumNew);
}

bool InterruptedServers::OwnNewServer() const {
    const std::vector<std::string> installed = data_.Values(RunJournal::kServerInstall, "fbNum");
    return std::find(installed.begin(), installed.end(), std::to_string(data_.run.fbNumNew)) != installed.end();
}

bool InterruptedServers::SwapDisabled(const TFirebirdItem& server) const {
    if (ending_ != Ending::kSourceBack || !journaladvice::Placed(data_))
        return false;
    // The swap moves it to the new port before it disables it: disabled on
    // the old port, it was someone else.
    const RunJournalAction& place = *data_.Last(RunJournal::kPlace);
    const std::string before = place.Field("oldStartType");
    return place.Field("oldService") == server.ServiceName && !before.empty() &&
           T_Service::ServiceStartTypeByName(before) != T::sstDisabled &&
           PortOf(server) == fbconf::PortOrDefault(place.Field("portNew"));
}

std::string InterruptedServers::CannotStart(const Target& target) const {
    if (target.server == nullptr)
        return target.blocks ? target.missing : std::string();
    const TFirebirdItem& server = *target.server;
    const TServiceRec now = ServiceNow(server);
    if (!now.Found())
        return "служба " + OneLine(server.ServiceName) + " не найдена";
    // Serving already, whatever its start type says.
    if (now.State == S::ssRunning && PortOf(server) == port_)
        return {};
    // A program that is gone would be started at every start, and fail.
    if (const std::string program = QuotedProgram(server.FileName);
        now.State != S::ssRunning && !program.empty() && !T_File::FileExists(program))
        return "Не найдена программа службы " + OneLine(server.Named()) + ": " + OneLine(program) +
               ". Восстановите ее или установите сервер заново.";
    if (now.StartType != T::sstDisabled || server.FailedRunMark() || SwapDisabled(server))
        return {};
    return TFirebirdItem::DisabledText(server.Named());
}

std::string InterruptedServers::Unproven(const TFirebird& list, TFirebirdItem& target) const {
    // Only where something would be lost: a server serving the port would be
    // stopped for it, or the new database would keep its place for it.
    const bool replaces = std::any_of(list.Items.begin(), list.Items.end(), [&](const auto& item) {
        return item.get() != &target && Serves(*item, port_);
    });
    if (!replaces && !NewTakesPort())
        return {};
    // A swap that failed once is not tried again while a server serves the
    // port: each try would cut its clients off.
    if (const RunJournalAction* failed = data_.Last(RunJournal::kSwapFailed); failed != nullptr && replaces)
        return "Перевод службы " + OneLine(failed->Field("service")) + " на порт " + OneLine(failed->Field("port")) +
               " уже не удался (" + OneLine(failed->Field("reason")) +
               "), и службы серверов Firebird были возвращены в прежнее состояние: программа не повторяет перевод сама, "
               "пока сервер обслуживает БД. "
               "Устраните причину и переведите службы вручную в окне \"Настройка Firebird\".";
    if (ServiceNow(target).StartType != T::sstDisabled)
        return servercanrun::Prove(target);
    // Disabled by a failed run: enabled for the proof, and disabled again,
    // mark and all, when it fails it.
    if (const std::optional<T> before = target.FailedRunMark()) {
        if (!target.EnableAfterFailure(*before))
            return target.MsgError;
        const std::string why = servercanrun::Prove(target);
        if (!why.empty())
            target.DisableAfterFailure();
        return why;
    }
    // Disabled by the run's swap: its start type back for the proof, and
    // disabled again when it fails it.
    if (SwapDisabled(target)) {
        const T before = T_Service::ServiceStartTypeByName(data_.Last(RunJournal::kPlace)->Field("oldStartType"));
        if (!target.ServiceStartTypeSet(before))
            return "Тип запуска службы " + OneLine(target.Named()) + " не изменен";
        const std::string why = servercanrun::Prove(target);
        if (!why.empty())
            target.ServiceStartTypeSet(T::sstDisabled);
        return why;
    }
    return servercanrun::Obstacle(target);
}

void InterruptedServers::NoteAsFound(const TFirebird& list) {
    if (asFoundNoted_)
        return;
    asFoundNoted_ = true;
    for (TFirebirdItem* server : {FindTarget(list).server, FindOther(list)})
        if (server != nullptr) {
            const TServiceRec now = ServiceNow(*server);
            if (now.Found())
                asFound_.push_back({server->ServiceName, PortOf(*server), now.StartType, now.State == S::ssRunning,
                                    now.StartType == T::sstDisabled && server->FailedRunMark().has_value()});
        }
}

std::string InterruptedServers::Blocked(Next next) {
    const std::string head = "Службы серверов Firebird оставлены как есть: ";
    const TFirebird list;
    if (!list.ServicesRead()) {
        Warning(head + kListUnread);
        return head + kListUnread + "\r\n" + journaladvice::ServersOfEnding(data_, NewTakesPort());
    }
    // Before the proof changes anything.
    NoteAsFound(list);
    const Target target = FindTarget(list);
    std::string why = CannotStart(target);
    if (why.empty() && target.server != nullptr && !Serves(*target.server, port_))
        why = Unproven(list, *target.server);
    if (why.empty())
        return {};
    Warning(head + why);
    const bool again = next == Next::kStartAgain;
    const std::string restart = "запустите программу снова: она завершит операцию\r\n";
    std::string lines;
    if (target.server != nullptr && ServiceNow(*target.server).Found())
        lines = head + "БД на порту " + OneLine(port_) + " должна обслуживать служба " +
                OneLine(target.server->Named()) + ", а она не может быть запущена\r\n" + why +
                (again ? " Затем " + restart : "\r\n");
    else
        lines = head + "не найдена служба, которая должна обслуживать БД на порту " + OneLine(port_) + " (" + why +
                ")" + (again ? ". Когда служба будет на месте, " + restart : "\r\n");
    return lines + journaladvice::ServersOfEnding(data_, NewTakesPort());
}

std::string InterruptedServers::Settle(RunJournal& journal) {
    TFirebird list;
    const Target target = FindTarget(list);
    TFirebirdItem* other = FindOther(list);
    NoteAsFound(list);
    const bool servedBefore = std::any_of(asFound_.begin(), asFound_.end(),
                                          [&](const AsFound& f) { return f.running && f.port == port_; });

    bool targetStarted = false;
    if (NewTakesPort()) {
        FinishSwap(target.server, other);
    } else {
        // A server serving the port is stopped only for one that takes its place.
        if (other != nullptr && (target.server != nullptr || !Serves(*other, port_)))
            SettleNewServer(other);
        if (target.server != nullptr) {
            const bool ran = ServiceNow(*target.server).State == S::ssRunning;
            PutTargetBack(target.server);
            targetStarted = !ran && ServiceNow(*target.server).State == S::ssRunning;
        }
    }
    std::string lines;
    if (target.server != nullptr && !Serves(*target.server, port_) && (servedBefore || NewTakesPort())) {
        const std::string reason = "служба " + OneLine(target.server->ServiceName) + " не запустилась на порту " +
                                   OneLine(port_) +
                                   (target.server->MsgError.empty() ? "" : ": " + OneLine(target.server->MsgError));
        // No later start swaps them again on its own while a server serves.
        journal.Record(RunJournal::kSwapFailed,
                       {{"service", target.server->ServiceName}, {"port", port_}, {"reason", reason}});
        Warning("Служба " + OneLine(target.server->ServiceName) + " не работает на порту " + OneLine(port_) +
                ": службы серверов Firebird возвращаются в прежнее состояние");
        const TFirebird now;
        const std::string notBack = PutBackAsFound(now, asFound_);
        targetStarted = false;
        lines = "Служба " + OneLine(target.server->ServiceName) + " не запустилась на порту " + OneLine(port_) +
                (notBack.empty() ? ": службы серверов Firebird возвращены в прежнее состояние\r\n"
                                 : ": службы серверов Firebird возвращаются в прежнее состояние, но не вернулись: " +
                                       notBack + "\r\n");
    }
    // What the servers are now, whatever was asked of them.
    if (NewTakesPort()) {
        if (target.server != nullptr)
            lines += "Служба " + OneLine(target.server->ServiceName) + " на порту " + OneLine(PortOf(*target.server)) +
                     RunningText(*target.server) + "\r\n";
        if (other != nullptr)
            lines += "Старая служба " + OneLine(other->ServiceName) + " на порту " + OneLine(PortOf(*other)) +
                     StateText(*other) + "\r\n";
    } else if (other != nullptr) {
        lines += (OwnNewServer() ? "Новая служба " + OneLine(other->ServiceName)
                                 : "Служба " + OneLine(other->ServiceName) + ", установленная ранее, на порту " +
                                       OneLine(PortOf(*other))) +
                 StateText(*other) + "\r\n";
    }
    if (!NewTakesPort() && target.server != nullptr && ((Conversion() && journaladvice::Placed(data_)) || targetStarted)) {
        lines += "Служба " + OneLine(target.server->ServiceName) + " исходной БД на порту " +
                 OneLine(PortOf(*target.server)) + RunningText(*target.server) + "\r\n";
    }
    return lines;
}

// The new server takes the database's port; a failed run (or a start that
// took the run for one) may have disabled it with its mark.
void InterruptedServers::FinishSwap(TFirebirdItem* target, TFirebirdItem* old) {
    // Nothing of the new version to take the old server's place: it stays.
    if (target == nullptr)
        return;
    if (target->DisabledNow())
        if (const std::optional<T> before = target->FailedRunMark())
            target->EnableAfterFailure(*before);
    const RunJournalAction* place = data_.Last(RunJournal::kPlace);
    serverswap::MoveServers(old, target, port_, place != nullptr ? place->Field("portNew") : std::string());
}

// Only a server the run installed is stopped and disabled; one that was there
// before goes back to the port and the state the run found it in (disabled
// again when the run had enabled it).
void InterruptedServers::SettleNewServer(TFirebirdItem* server) {
    server->ServiceState = ServiceNow(*server).State;
    if (OwnNewServer()) {
        serverswap::DisableServer(server);
        return;
    }
    const RunJournalAction& chosen = *data_.Last(RunJournal::kServerNew);
    const std::vector<std::string> enabled = data_.Values(RunJournal::kServerEnable, "service");
    const bool disabled = std::find(enabled.begin(), enabled.end(), server->ServiceName) != enabled.end();
    serverswap::PutServerBack(server, chosen.Field("port"), chosen.Field("running") == "1", disabled);
}

// The source's server: back on the database's port with the start type it
// had before a swap that may have begun, and running. One found stopped by
// someone else is started again, unless it is disabled.
void InterruptedServers::PutTargetBack(TFirebirdItem* target) {
    target->ServiceState = ServiceNow(*target).State;
    if (Conversion() && journaladvice::Placed(data_)) {
        const RunJournalAction& place = *data_.Last(RunJournal::kPlace);
        if (const std::string startType = place.Field("oldStartType"); !startType.empty()) {
            const T was = T_Service::ServiceStartTypeByName(startType);
            if (ServiceNow(*target).StartType != was)
                target->ServiceStartTypeSet(was);
        }
        if (PortOf(*target) != port_)
            target->SetPort(port_);
    }
    if (ServiceNow(*target).StartType == T::sstDisabled)
        if (const std::optional<T> before = target->FailedRunMark())
            target->EnableAfterFailure(*before);
    if (ServiceNow(*target).StartType != T::sstDisabled)
        target->ServiceStart();
}

std::string InterruptedServers::NotServed() const {
    const TFirebird list;
    if (!list.ServicesRead())
        return kListUnread;
    const Target target = FindTarget(list);
    if (target.server == nullptr)
        return target.missing;
    if (ServiceNow(*target.server).State != S::ssRunning)
        return "служба " + OneLine(target.server->ServiceName) + " не запущена";
    if (PortOf(*target.server) != port_)
        return "служба " + OneLine(target.server->ServiceName) + " работает на порту " +
               OneLine(PortOf(*target.server)) + ", а не на порту БД " + OneLine(port_);
    return dbserved::NotServed(port_, data_.run.source);
}

std::vector<std::string> InterruptedServers::RunServers(const RunJournalData& data) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    if (const RunJournalAction* place = data.Last(RunJournal::kPlace)) {
        add(place->Field("oldService"));
        add(place->Field("newService"));
    }
    for (const std::string& name : data.Values(RunJournal::kServerNew, "service"))
        add(name);
    // As the machine has them, for a journal that names them by nothing.
    const TFirebird list;
    for (const Ending ending : {Ending::kNewInPlace, Ending::kSourceBack}) {
        const InterruptedServers servers(data, ending);
        for (const TFirebirdItem* server : {servers.FindTarget(list).server, servers.FindOther(list)})
            if (server != nullptr)
                add(server->ServiceName);
    }
    return names;
}
