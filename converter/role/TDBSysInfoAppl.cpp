// The programs attached to a role's database, and their stopping.
#include "converter/role/TDBSysInfo.h"

#include "framework/db/EFbError.h"
#include "framework/db/TmpQuery.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/Process.h"
#include "framework/platform/Processes.h"
#include "framework/platform/SystemError.h"
#include "framework/system/T_File.h"
#include "framework/system/T_Service.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Escape.h"
#include "framework/text/Unicode.h"

#include <set>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The wait after each pass of stopping services or dropping attachments, before the list is read
// again. It goes through Wait, so a role's Pause can stand in for the real sleep.
constexpr auto kPassPause = 10000ms;
// Bounds both pass loops and the tries each service start gets in ProcessServicesStart. With the
// 10 s pause, a loop that runs all five passes waits about 50 s.
constexpr int kPasses = 5;

// A client names its process as it likes. A name with characters that the
// connection's character set lacks (Chinese in a WIN1251 connection) would
// fail the whole select where the server converts it: the names are read as
// their bytes and decoded here, so such a name never drops the others. A
// name that is no UTF-8 at all the server refuses itself, with every row
// (kNameNotUtf8).
constexpr const char* kAttachmentsSql =
    "select distinct MON$REMOTE_PID, cast(MON$REMOTE_PROCESS as varchar(1020) character set octets) as "
    "REMOTE_PROCESS, MON$REMOTE_ADDRESS, count(*) as cnt from MON$ATTACHMENTS "
    "where mon$remote_pid is not null and mon$remote_pid<>:p1 "
    "group by 1, 2, 3 ";
// Keeps the role's own attachment, because its remote pid equals :p1. Rows whose MON$REMOTE_PID is
// null are kept too, since null <> :p1 is not true in SQL.
constexpr const char* kDeleteAttachmentsSql = "delete from mon$attachments where mon$remote_pid<>:p1";
// Stored in ApplListError by LoadConnectedAppl and by ProcessTerminate when the role has no
// connection.
constexpr const char* kNotConnected = "Нет подключения к БД, список подключенных к ней приложений не прочитан";
// The fallback text that LoadConnectedAppl stores when it fails and no more specific reason was
// set.
constexpr const char* kListNotRead = "Не удалось прочитать список подключенных к БД приложений";
constexpr const char* kNameNotUtf8 =
    "Сервер не выдает список подключений к БД: одна из подключенных программ сообщила о себе сведения (например, "
    "имя процесса) не в кодировке UTF-8. Закройте ее вручную";

// The product's programs that are ended by name, and the one service.
constexpr const char* kClosedByName[] = {"SyncRecv.exe", "SyncSend.exe", "Renewer.exe"};
// Unlike the by-name programs, this one is not terminated: its item's service is stopped, after
// the stop is recorded. The freeze check beside it is ended like kClosedByName.
constexpr const char* kKeeperService = "TovanKeeper.exe";
constexpr const char* kKeeperCheck = "TovanKeeperCheckFreeze.exe";

// Bound to :p1 in the select and the delete, so this tool's own attachments are neither listed nor
// dropped.
int OwnPid() { return platform::CurrentProcessId(); }

// One row of the attachment list.
struct Attachment {
    // Holds only the low 32 bits of MON$REMOTE_PID.
    uint32_t pid;
    std::string process;
    std::string address;
};

std::string Pid(uint32_t pid) { return std::to_string(pid); }

} // namespace

// Looks items up by pid alone: a pid already listed returns its old item, with the old name and
// address. The first argument of a new item is Count() before the push, so it equals the item's
// index (0 for the first).
TApplItem* TDBSysInfo::ItemsAdd(uint32_t ifPID, const std::string& cfProcess, const std::string& cfAddress) {
    for (const auto& item : Items)
        if (item->REMOTE_PID == ifPID)
            return item.get();
    Items.push_back(std::make_unique<TApplItem>(Count(), ifPID, cfProcess, cfAddress));
    TApplItem* item = Items.back().get();
    // Copied once, at creation; a later change of ServicePollSeconds does not reach items that
    // already exist.
    item->PollSeconds = ServicePollSeconds;
    WriteLog("Info: TDBSysInfo.ItemsAdd: Добавлен процесс PID=" + Pid(ifPID) + " " + text::OneLine(cfProcess));
    return item;
}

// Walks Items in order of first sight and skips inactive ones, so a program already ended in this
// pass is not returned again.
TApplItem* TDBSysInfo::ItemsByProcess(const std::string& cfName) const {
    // By the program's file name, a final ".exe" and the letter case aside:
    // "SyncRecv.exe" is /opt/tovan/SyncRecv here and C:\Tovan\SYNCRECV.EXE there.
    for (const auto& item : Items)
        if (item->IsActive && platform::SameExeName(item->REMOTE_PROCESS, cfName))
            return item.get();
    return nullptr;
}

bool TDBSysInfo::LoadConnectedAppl() {
    WriteLog("Info: TDBSysInfo.LoadConnectedAppl: Start БД " + RoleText());
    // Cleared first, so a list read whole leaves it empty.
    ApplListError.clear();
    if (!IsConnected()) {
        WriteLog("Error: TDBSysInfo.LoadConnectedAppl: Не доступна БД " + RoleText());
        ApplListError = kNotConnected;
        return false;
    }
    bool result = true;
    try {
        // The monitoring tables are a snapshot of the attachment's transaction:
        // a new attachment sees the present.
        TpFIBDatabase* db = ConDB->DB();
        bool reopened = true;
        try {
            // Reopening gives a new attachment and so a new snapshot. Without it, programs that
            // already left would still be listed.
            db->Close();
            db->Open();
        } catch (const std::exception& e) {
            WriteLog("Error: TDBSysInfo.LoadConnectedAppl: Ошибка переподключения к \"Исходной\" БД: " + db->DBName +
                     "\r\n" + e.what());
            result = false;
            // The query still runs on a failed reopen. Rows found are marked active, but earlier
            // marks are not cleared, and the result is False.
            reopened = false;
        }
        const auto dataSet = GiveMeResultSet_(kAttachmentsSql, {OwnPid()}, ConDB->RdTr());
        try {
            std::vector<Attachment> rows;
            for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
                const text::Variant& pid = dataSet->FieldByName("MON$REMOTE_PID");
                // A row without an id has nothing to key an item by, so it is skipped.
                if (pid.isNull())
                    continue;
                // The name arrives as octets and goes through text::ValidUtf8 here, so one odd
                // name cannot fail the select for all rows.
                rows.push_back({static_cast<uint32_t>(FieldAsInt64(pid) & 0xFFFFFFFF),
                                text::ValidUtf8(dataSet->FieldByName("REMOTE_PROCESS").toString()),
                                dataSet->FieldByName("MON$REMOTE_ADDRESS").toString()});
            }
            // The marks change only with a list read whole: one that failed
            // half-way must not pass for a list with nobody attached.
            if (reopened)
                for (const auto& item : Items)
                    item->IsActive = false;
            // Rows are applied only after the whole result set was read. A read that throws
            // half-way leaves every mark as it was.
            for (const Attachment& row : rows) {
                // An id seen before keeps its item. Only a non-local address is written over
                // below; a local one leaves the stored address alone.
                TApplItem* item = ItemsAdd(row.pid, row.process, row.address);
                // An id seen from another computer is never taken for a local process.
                if (!TApplItem::LocalAddress(row.address))
                    item->REMOTE_ADDRESS = row.address;
                item->IsActive = true;
            }
        } catch (const std::exception& e) {
            WriteLog(std::string("Error: TDBSysInfo.LoadConnectedAppl: Ошибка чтения таблицы MON$ATTACHMENTS: ") +
                     e.what());
            result = false;
        }
        WriteLog("Info: TDBSysInfo.LoadConnectedAppl: Finish");
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: TDBSysInfo.LoadConnectedAppl: Ошибка загрузки cписка подключенных к базе "
                             "приложений: ") +
                 e.what());
        // The server checks every name it holds before it answers any query
        // of its monitoring tables: one name that is no UTF-8 withholds the
        // whole list, and no query of ours can get round it.
        if (const auto* fbError = dynamic_cast<const EFbError*>(&e);
            fbError != nullptr && fbError->HasCode(isc_malformed_string)) {
            // Stored here, so the fallback at the end does not replace this more specific reason.
            ApplListError = kNameNotUtf8;
            WriteLog("Error: TDBSysInfo.LoadConnectedAppl: " + ApplListError);
        }
        result = false;
    }
    // For example, a reopen error with no malformed name ends with result False and an empty text,
    // so kListNotRead is stored.
    if (!result && ApplListError.empty())
        ApplListError = kListNotRead;
    return result;
}

bool TDBSysInfo::LoadServiceParam() {
    // Every flag starts True, and any item can clear it. With no items, all three stay True.
    AllProcessDisconnect = AllServicesStop = AllServicesStart = true;
    IsErrorCritical = false;
    for (const auto& item : Items) {
        if (item->IsActive)
            AllProcessDisconnect = false;
        if (item->IsService) {
            // MsgErrorCode stays on the item, so an earlier access-denied stop marks the role
            // critical again on every recompute.
            if (item->MsgErrorCode == platform::kErrorAccessDenied)
                IsErrorCritical = true;
            // An inactive service item counts as stopped without asking the service manager; an
            // active one is read by name.
            item->ServiceState = item->IsActive ? T_Service::ServiceByName(item->ServiceName).State
                                                : TJclServiceState::ssStopped;
            if (item->ServiceState != TJclServiceState::ssStopped)
                AllServicesStop = false;
            if (item->ServiceNeedOn) {
                // Several items can share one service, so the service counts as started when any
                // item with its name shows it running.
                bool running = false;
                for (const auto& other : Items)
                    running = running || (other->ServiceName == item->ServiceName &&
                                          other->ServiceState == TJclServiceState::ssRunning);
                if (!running)
                    AllServicesStart = false;
            }
        } else if (item->IsActive && item->IsLocal() && !item->REMOTE_PROCESS.empty()) {
            // An empty path would match the command line of any service. One
            // program may run as several services (one install, an instance
            // per database): the service is the one that runs this process,
            // and a program that only shares a service's executable is none.
            TServiceRec rec = T_Service::ServiceOfProcess(item->REMOTE_PROCESS, item->REMOTE_PID);
            // A service whose path holds a blank has it quoted in its command line.
            if (!rec.Found())
                rec = T_Service::ServiceOfProcess("\"" + item->REMOTE_PROCESS + "\"", item->REMOTE_PID);
            // A match makes the item a service and clears AllServicesStop whatever its state. The
            // next recompute reads it by name through the branch above.
            if (rec.Found()) {
                item->IsService = true;
                item->ServiceName = rec.Name;
                item->ServiceState = rec.State;
                AllServicesStop = false;
                WriteLog("Нашли сервис: " + text::OneLine(rec.Name) + " по имени процесса " +
                         text::OneLine(item->REMOTE_PROCESS) + " (" + Pid(item->REMOTE_PID) +
                         ") в статусе: " + item->StateToStr());
            }
        }
    }
    return true;
}

bool TDBSysInfo::Reload(const std::string& op) {
    // The service data are recomputed even after a failed read, from whatever marks Items holds
    // then. The callers return on False, so those flags are not acted on.
    const bool read = LoadConnectedAppl();
    LoadServiceParam();
    if (!read)
        WriteLog("Error: TDBSysInfo." + op + ": Ошибка при остановке служб и приложений БД " + RoleText() +
                 ": не удалось прочитать список подключенных к базе приложений");
    return read;
}

bool TDBSysInfo::RecordServiceStop(const TApplItem& item, const std::string& op) {
    // Only what ServiceStop will act on: an active service not yet stopped.
    if (RunControl == nullptr || !item.IsService || !item.IsActive || item.ServiceState == TJclServiceState::ssStopped)
        return true;
    if (RunControl->BeforeServiceStop(item.ServiceName))
        return true;
    WriteLog("Error: TDBSysInfo." + op + ": Остановка службы " + text::OneLine(item.ServiceName) +
             " не записана в журнал выполнения, служба не останавливается");
    return false;
}

bool TDBSysInfo::RecordProgramEnd(TApplItem& item, const std::string& op) {
    // A service's process ended by its id leaves the service stopped, as a
    // stop would: it is recorded as one, and started again at the run's end.
    if (item.IsService) {
        // If the stop cannot be recorded, ServiceNeedOn stays unset and the process is left
        // running.
        if (RunControl != nullptr && !RunControl->BeforeServiceStop(item.ServiceName)) {
            WriteLog("Error: TDBSysInfo." + op + ": Остановка службы " + text::OneLine(item.ServiceName) +
                     " не записана в журнал выполнения, процесс PID=" + Pid(item.REMOTE_PID) + " не завершается");
            return false;
        }
        // Marks the item so ProcessServicesStart starts its service again.
        item.ServiceNeedOn = true;
    }
    if (RunControl == nullptr || RunControl->BeforeProgramEnd(item.REMOTE_PID, item.REMOTE_PROCESS))
        return true;
    WriteLog("Error: TDBSysInfo." + op + ": Завершение процесса PID=" + Pid(item.REMOTE_PID) +
             " не записано в журнал выполнения, процесс не завершается");
    return false;
}

bool TDBSysInfo::ServicePasses(const std::string& op) {
    const std::string info = "Info: TDBSysInfo." + op + ": ", error = "Error: TDBSysInfo." + op + ": ";
    // Ends early once a reload finds every service stopped, and runs at most kPasses times.
    for (int pass = 1; pass <= kPasses && !AllServicesStop; ++pass) {
        if (Cancelled())
            return false;
        WriteLog(info + "Остановка служб № " + std::to_string(pass));
        for (const auto& item : Items) {
            // No stop is tried before the journal holds it. One refused record ends all passes.
            if (!RecordServiceStop(*item, op))
                return false;
            item->ServiceStop(false);
            if (item->MsgErrorCode == platform::kErrorAccessDenied) {
                IsErrorCritical = true;
                WriteLog(error + "Отказано в доступе при остановке службы " + text::OneLine(item->ServiceName));
                return false;
            }
            // No later pass would fare better.
            if (item->StopRefusal == TServiceRefusal::srForGood) {
                IsErrorCritical = true;
                WriteLog(error + "Диспетчер служб отказал в остановке службы " + text::OneLine(item->ServiceName) +
                         ", повторять остановку бесполезно");
                return false;
            }
        }
        // Marks the item inactive at once, so later searches in this pass skip it until the reload
        // re-reads the list.
        auto close = [&](TApplItem* item) {
            if (!RecordProgramEnd(*item, op))
                return false;
            item->Terminate(0);
            item->IsActive = false;
            WriteLog(info + "Завершается PID=" + Pid(item->REMOTE_PID) + " " + text::OneLine(item->REMOTE_PROCESS));
            return true;
        };
        // Each name ends at most one process per pass, the first active match. Further copies of
        // the same program wait for later passes.
        for (const char* name : kClosedByName)
            if (TApplItem* item = ItemsByProcess(name); item != nullptr && !close(item))
                return false;
        // The keeper is stopped as a service and marked inactive; its process is not terminated
        // here.
        if (TApplItem* item = ItemsByProcess(kKeeperService)) {
            if (!RecordServiceStop(*item, op))
                return false;
            item->ServiceStop(false);
            item->IsActive = false;
        }
        if (TApplItem* item = ItemsByProcess(kKeeperCheck); item != nullptr && !close(item))
            return false;
        Wait(kPassPause);
        // The pause gives stopped programs time to detach before the list is read again.
        if (!Reload(op))
            return false;
        // LoadServiceParam has just recomputed IsErrorCritical from the items' MsgErrorCode.
        if (IsErrorCritical) {
            WriteLog(error + "Критическая ошибка при остановке службы");
            return false;
        }
    }
    return true;
}

bool TDBSysInfo::DisconnectPasses(const std::string& op) {
    const std::string info = "Info: TDBSysInfo." + op + ": ", error = "Error: TDBSysInfo." + op + ": ";
    // A cancelled run leaves the loop with True; ProcessTerminate checks Cancelled again
    // afterwards.
    for (int pass = 1; pass <= kPasses && !AllProcessDisconnect && !Cancelled(); ++pass) {
        WriteLog(info + "Отключение приложений № " + std::to_string(pass));
        WriteLog(info + "Удаляем все подключения к базе данных, кроме текущего с pid=" + std::to_string(OwnPid()));
        try {
            // A failed delete is only logged. The pass goes on, and the reload judges what is
            // still attached.
            ExecSQL(kDeleteAttachmentsSql, {OwnPid()}, ConDB->UpTr());
            CommitTransaction(ConDB->UpTr());
            WriteLog(info + "Finish");
        } catch (const std::exception& e) {
            WriteLog(error + "Ошибка отключения подключенных к базе приложений: " + e.what());
        }
        Wait(kPassPause);
        if (!Reload(op))
            return false;
    }
    return true;
}

bool TDBSysInfo::ProcessTerminate() {
    const std::string info = "Info: TDBSysInfo.ProcessTerminate: ";
    // With no file there is nothing to be attached to, so the call succeeds without connecting.
    if (!T_File::FileExists(DBFile)) {
        WriteLog(info + "Нет файла БД " + RoleText());
        return true;
    }
    WriteLog(info + "Start БД " + RoleText());
    // Without a connection nothing attached can be seen: that is no success.
    if (!IsConnected() && !Connect()) {
        WriteLog("Error: TDBSysInfo.ProcessTerminate: Нет подключения к БД, подключенные приложения не определены " +
                 RoleText());
        ApplListError = kNotConnected;
        return false;
    }
    // The first read decides whether anything must be stopped at all.
    if (!Reload("ProcessTerminate"))
        return false;
    if (AllProcessDisconnect) {
        WriteLog(info + "Finish Успешная остановка служб и приложений");
        return true;
    }
    // Services go first, then dropped attachments, then forced ends. A cancel after the passes
    // stops before any force.
    if (!ServicePasses("ProcessTerminate") || !DisconnectPasses("ProcessTerminate") || Cancelled())
        return false;

    WriteLog(info + "Принудительное завершение всех процессов через Terminate");
    // Only verified local processes are ended; the outcome is judged by the reload.
    for (const auto& item : Items) {
        if (item->ProcessVerified() && !RecordProgramEnd(*item, "ProcessTerminate"))
            return false;
        item->Terminate(0);
        WriteLog(info + "Завершается PID=" + Pid(item->REMOTE_PID) + " " + text::OneLine(item->REMOTE_PROCESS));
    }
    Wait(kPassPause);
    // After the forced ends, the outcome is taken from this fresh read alone.
    if (!Reload("ProcessTerminate"))
        return false;
    if (AllProcessDisconnect)
        WriteLog(info + "Finish Успешная остановка служб и приложений БД " + RoleText());
    else
        WriteLog("Error: TDBSysInfo.ProcessTerminate: Finish Ошибка при остановке служб и приложений БД " + RoleText());
    return AllProcessDisconnect;
}

bool TDBSysInfo::ProcessDisconnect() {
    WriteLog("Info: TDBSysInfo.ProcessDisconnect: Start");
    // Does not connect first: an unconnected role fails the read here with kNotConnected in
    // ApplListError.
    if (!Reload("ProcessDisconnect"))
        return false;
    if (AllProcessDisconnect)
        return true;
    if (!ServicePasses("ProcessDisconnect"))
        return false;
    // Programs are disconnected only after every service stopped; otherwise a service could
    // reattach them.
    if (!AllServicesStop) {
        WriteLog("Error: TDBSysInfo.ProcessDisconnect: Не удалось остановить все службы. Остановка приложений не "
                 "будет выполняться");
        return false;
    }
    if (!DisconnectPasses("ProcessDisconnect"))
        return false;
    if (AllProcessDisconnect)
        WriteLog("Info: TDBSysInfo.ProcessDisconnect: Finish Успешная остановка служб и приложений");
    else
        WriteLog("Error: TDBSysInfo.ProcessDisconnect: Finish Ошибка при остановке служб и приложений");
    return AllProcessDisconnect;
}

bool TDBSysInfo::ProcessServicesStart() {
    AllServicesStop = false;
    // The read's result is not checked. The flags come from whatever marks Items holds afterwards.
    LoadConnectedAppl();
    LoadServiceParam();
    if (AllServicesStart)
        return true;
    WriteLog("Info: TDBSysInfo.ProcessServicesStart: Запуск служб");
    // Each service once, however many of its programs were attached; judged
    // by its start, not by a reload that its programs may not have reached.
    std::set<std::string> started;
    // For example, two items of one service, both marked ServiceNeedOn: the first insert returns
    // true and starts it, the second returns false and skips.
    AllServicesStart = true;
    for (const auto& item : Items)
        if (item->ServiceNeedOn && started.insert(item->ServiceName).second &&
            !item->ServiceStart(kPasses, [this](std::chrono::milliseconds ms) { Wait(ms); }))
            AllServicesStart = false;
    if (!AllServicesStart)
        WriteLog("Error: TDBSysInfo.ProcessServicesStart: Ошибка при запуске служб");
    // A failed start shows only in AllServicesStart and the log.
    return true;
}

// Example line: "1. SyncRecv.exe, PID=4242 (+)", followed by CR LF.
std::string TDBSysInfo::ProcessToStr(bool lfAppl, bool lfService, bool lfAtiveOnly) const {
    std::string out;
    int line = 0;
    for (const auto& item : Items) {
        if (lfAtiveOnly && !item->IsActive)
            continue;
        // Services are listed only with lfService, other programs only with lfAppl.
        if (item->IsService ? !lfService : !lfAppl)
            continue;
        // The (+)/(-) mark is shown only when inactive items are listed too.
        const std::string mark = lfAtiveOnly ? "" : item->IsActive ? " (+)" : " (-)";
        out += std::to_string(++line) + ". " + text::OneLine(item->REMOTE_PROCESS) + ", PID=" + Pid(item->REMOTE_PID) +
               mark;
        if (item->IsService)
            out += ", Service=" + text::OneLine(item->ServiceName) + " " + item->StateToStr();
        out += "\r\n";
    }
    return out;
}

bool TDBSysInfo::DeleteDBFile() {
    const std::string info = "Info: TDBSysInfo.DeleteDBFile: ";
    WriteLog(info + "Start: " + DBFile);
    if (!T_File::FileExists(DBFile)) {
        WriteLog("Warning: TDBSysInfo.DeleteDBFile: Попытка удалить несуществующий файл базы данных " + DBFile);
        return true;
    }
    // ProcessDisconnect stops services and drops attachments; without it, the file would still be
    // held open.
    if (!ProcessDisconnect()) {
        WriteLog("Error: TDBSysInfo.DeleteDBFile: Не удалось отключить приложения от базы данных " + DBFile);
        return false;
    }
    // The role's own connection also holds the file, so it is closed before the delete.
    ConDB->Disconnect();
    bool result = false;
    if (!T_File::FileDelete(DBFile)) {
        WriteLog(info + "Ошибка удаления файла " + DBFile + ". Файл " + DBFile + " используется и не доступен для удаления");
    } else if (!T_File::FileExists(DBFile)) {
        WriteLog(info + "Файл " + DBFile + " удален");
        result = true;
    }
    // Runs whatever the outcome, so the role reads as not loaded afterwards.
    ClearMain();
    WriteLog(info + "Finish");
    return result;
}

bool TDBSysInfo::RenameDbFile(const std::string& cfFileName) {
    const std::string info = "Info: TDBSysInfo.RenameDbFile: ", error = "Error: TDBSysInfo.RenameDbFile: ";
    WriteLog(info + "Start: " + DBFile + " в " + cfFileName);
    if (!T_File::FileExists(DBFile)) {
        WriteLog(error + "Попытка переименовать несуществующий файл базы данных " + DBFile);
        return false;
    }
    // An existing target is refused before anything is stopped.
    if (T_File::FileExists(cfFileName)) {
        WriteLog(error + "Попытка переименования файла " + DBFile + " отклонена. " + "Файл " + cfFileName +
                 " уже существует.");
        return false;
    }
    if (!ProcessDisconnect()) {
        WriteLog(error + "Не удалось отключить приложения от базы данных " + DBFile);
        return false;
    }
    ConDB->Disconnect();
    bool result = false;
    if (!T_File::FileRename(DBFile, cfFileName)) {
        WriteLog(info + "Ошибка переименования файла " + DBFile + " в " + cfFileName);
    } else if (T_File::FileExists(cfFileName)) {
        WriteLog(info + "Файл " + DBFile + " переименован в " + cfFileName);
        result = true;
    } else {
        WriteLog(error + "Ошибка переименования файла " + DBFile + " в " + cfFileName + ". Файл " + cfFileName +
                 " не существует");
    }
    WriteLog(info + "Finish");
    return result;
}
