#include "converter/run/TDBConvertor.h"

#include "converter/role/DatabaseList.h"
#include "converter/role/TParam.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/run/Guarded.h"
#include "converter/run/RunSignals.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/Process.h"
#include "framework/platform/Processes.h"
#include "framework/platform/TerminationSignals.h"
#include "framework/steps/HeadlessMainThread.h"
#include "framework/system/CmdRun.h"
#include "framework/system/CmdScript.h"
#include "framework/system/T_FileName.h"
#include "framework/text/DateTime.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The kit that the pre-checks name for a server older than 2.5.7.
constexpr const char* kFirebird257Kit = "\\\\tovan\\distrib\\Firebird\\Firebird-2.5.7.27050_0_x64.exe";

using converter::Guarded;

// Clears the flag however the scope is left.
// Clears the flag when the run ends, however it ends, and wakes the thread
// that waits for it (an empty call queued to the main thread), so an
// unattended run ends as soon as its worker does, not at the next poll.
class ClearOnExit {
public:
    ClearOnExit(std::atomic<bool>& flag, IMainThread* waiter) : flag_(flag), waiter_(waiter) {}
    ~ClearOnExit() {
        flag_ = false;
        if (waiter_ != nullptr)
            waiter_->Post([] {});
    }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    std::atomic<bool>& flag_;
    IMainThread* waiter_;
};

// Where the new database goes, for the space reason: its drive, or its
// folder where names have no drive.
std::string DriveOf(const std::string& file) {
    const std::string drive = T_FileName::ExtractDrive(file);
    return drive.empty() ? T_FileName::ExtractFileFolder(file) : drive;
}

// Names joined with ", ", each on one line.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + text::OneLine(name);
    return text;
}

// A database of several files: which files, why the run cannot take it and
// what the administrator does first.
std::string OtherFilesReason(const std::string& source, const std::vector<TDBOtherFile>& files) {
    std::vector<std::string> secondary;
    std::vector<int> shadows;
    for (const TDBOtherFile& f : files)
        if (f.shadow == 0)
            secondary.push_back(f.file);
        else if (std::find(shadows.begin(), shadows.end(), f.shadow) == shadows.end())
            shadows.push_back(f.shadow);
    std::vector<std::string> parts;
    if (!secondary.empty())
        parts.push_back((secondary.size() == 1 ? "вторичный файл " : "вторичные файлы ") + Joined(secondary));
    for (const int shadow : shadows) {
        std::vector<std::string> its;
        for (const TDBOtherFile& f : files)
            if (f.shadow == shadow)
                its.push_back(f.file);
        parts.push_back("теневая копия (shadow) " + std::to_string(shadow) +
                        (its.size() == 1 ? " в файле " : " в файлах ") + Joined(its));
    }
    std::string text = "БД " + text::OneLine(source) + " хранится не в одном файле: ";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : "; ") + parts[i];
    text += ". Программа работает только с БД из одного файла: копия основного файла ссылалась бы на эти файлы "
            "исходной БД, и программы gfix и gbak открыли бы их на запись. ";
    if (!secondary.empty())
        text += "Сделайте БД однофайловой вручную: например, сохраните ее программой gbak и восстановите в один "
                "файл. ";
    if (!shadows.empty()) {
        std::string drops;
        for (const int shadow : shadows)
            drops += (drops.empty() ? "" : ", ") + std::string("DROP SHADOW ") + std::to_string(shadow);
        text += shadows.size() == 1
                    ? "Удалите теневую копию командой " + drops + " (после операции ее можно создать снова). "
                    : "Удалите теневые копии командами " + drops + " (после операции их можно создать снова). ";
    }
    return text + "Затем повторите запуск. \r\n";
}

} // namespace

TDBConvertor::TDBConvertor(ILoadingFrameOwner* rfForm, TShowLog ffShowLog, IMainThread* mainThread)
    : TLoadFormClass(rfForm, std::move(ffShowLog), mainThread) {
    lIsReady = false;
    // A window's converter loads the source on the window's thread: the
    // window stays served while a missing client library is fetched.
    rcParam->rDBWork->MainThread = rfForm != nullptr ? mainThread : nullptr;
    Guarded("TDBConvertor.Create", [] { rcParam->rDBWork->Refresh(); });
}

TDBConvertor::~TDBConvertor() {
    JoinWorker();
    // The window's thread goes with the window.
    if (rcParam != nullptr && rcParam->rDBWork)
        rcParam->rDBWork->MainThread = nullptr;
}

bool TDBConvertor::IsGBakOptimize() {
    if (iStatus_id > 1) {
        IsOptimize = FBNumOld == FBNumNew;
    } else {
        const int fixNum = rcParam->rDBFix->FBNum();
        IsOptimize = fixNum == 0 || fixNum == rcParam->rDBWork->FBNum();
    }
    return IsOptimize;
}

std::string TDBConvertor::GetcOperName() { return IsGBakOptimize() ? kOptimizeName : kConvertName; }

std::string TDBConvertor::CheckReasons(const TConvertFacts& f) {
    using text::OneLine;
    std::string reasons;
    // An interrupted run comes first: its journal says where the database is
    // (which is why it may not connect now) and what to do.
    if (!f.pendingJournal.empty()) {
        reasons += f.pendingJournal + " \r\n";
    } else if (!f.connected) {
        reasons += "Нет подключения к БД \"" + f.sourceCaption + "\". \r\n";
        if (f.sourceFile.empty())
            reasons += f.noSourceReason.empty()
                           ? "БД не выбрана: в списке баз данных tovan.xml нет ни заданной, ни последней активной БД. \r\n"
                           : f.noSourceReason + " \r\n";
        else if (!f.sourceFileExists)
            reasons += "Файл БД " + OneLine(f.sourceFile) + " не найден. \r\n";
        else if (!f.connectError.empty())
            reasons += f.connectError + " \r\n";
    }
    // gfix and gbak get the database's names in a command file, which cannot
    // carry a line break: such a name is refused before anything is touched.
    if (!f.sourceFile.empty() && !CmdScript::Carries(f.sourceFile))
        reasons += "В имени файла БД " + OneLine(f.sourceFile) +
                   " есть перевод строки (CR или LF): программы gfix и gbak не могут получить такое имя. "
                   "Переименуйте папку или файл БД и укажите программам новое имя. \r\n";
    if (!f.admin)
        reasons += "Нет прав администратора. \r\n";
    if (f.fbNumNew > 0 && f.fbNumNew < f.fbNumOld)
        reasons += "Конвертация базы с Firebird версии " + std::to_string(f.fbNumOld) + " на младшую версию Firebird " +
                   std::to_string(f.fbNumNew) + " запрещена. \r\n";
    // Signed numbers: the markers of an unloaded role never block a run by themselves.
    const int64_t need = f.fileSize * 5 / 2;
    if (need > f.freeSpace)
        reasons += "Недостаточно свободного места на диске " + OneLine(f.newDrive) +
                   " для создания резервной копии базы данных. \r\n" + "Требуется " + std::to_string(need / 1048576) +
                   " M, " + "имеется " + std::to_string(f.freeSpace / 1048576) + " M. \r\n";
    if (!f.disabledNewServer.empty())
        reasons += TFirebirdItem::DisabledText(f.disabledNewServer) + " \r\n";
    if (!f.unreadList.empty())
        reasons += "Список баз данных " + OneLine(f.unreadList) +
                   " не прочитан: нельзя проверить, не работают ли через порты, которые займет конвертация, другие "
                   "БД. Исправьте список и повторите запуск. \r\n";
    reasons += sharedservers::Reason(f.sharedServers, f.fbNumNew);
    // Its first step would move that server off the source's port.
    if (!f.newServerServing.empty())
        reasons += "Исходную БД уже обслуживает сервер Firebird " + std::to_string(f.fbNumNew) + " (служба " +
                   OneLine(f.newServerServing) + ", порт " + OneLine(fbconf::PortOrDefault(f.sourcePort)) +
                   "), хотя его версия ядра ниже: конвертация перевела бы этот сервер на другой порт, и БД осталась бы "
                   "без сервера. Конвертация на Firebird " + std::to_string(f.fbNumNew) + " не выполняется. \r\n";
    if (!f.otherFiles.empty())
        reasons += OtherFilesReason(f.sourceFile, f.otherFiles);
    if (!f.archaicVersion.empty())
        reasons += "Используется устарешая версия Firebird " + OneLine(f.archaicVersion) + "\r\n" +
                   "Требуется заменить Firebird на версию 2.5.7" + "\r\n" + "Дистрибутив " + kFirebird257Kit;
    return reasons;
}

TConvertFacts TDBConvertor::PreCheckFacts() {
    TDBSysInfo& work = *rcParam->rDBWork;
    TFirebird& servers = *rcParam->rFirebirdList;
    TConvertFacts facts;
    facts.connected = work.IsConnected();
    facts.sourceCaption = work.Caption;
    facts.sourceFile = work.DBFile;
    facts.sourceFileExists = work.FileExist();
    facts.connectError = work.ConnectError;
    facts.noSourceReason = rcParam->NoSourceReason;
    if (!Journal.IsOpen())
        Guarded("TDBConvertor.GetCanDoConvert", [&] { facts.pendingJournal = Journal.Pending(); });
    facts.admin = servers.IsMsAdmin;
    facts.fbNumOld = work.FBNum();
    facts.fbNumNew = rcParam->rDBFix->FBNum();
    facts.fileSize = work.AllFilesSize();
    facts.freeSpace = work.DriveFreeSpace;
    facts.newDrive = DriveOf(rcParam->rDBFix->DBFile);
    facts.otherFiles = work.OtherFiles;
    if (facts.fbNumNew > facts.fbNumOld) {
        const TFirebirdItem* newServer = servers.FindByFBNum(facts.fbNumNew);
        // A newer server that someone disabled stays so: the run would have to
        // start it. One disabled by a failed run of ours is enabled by the run.
        if (newServer != nullptr && newServer->DisabledNow() && !newServer->FailedRunMark())
            facts.disabledNewServer = newServer->Named();
        if (const TFirebirdItem* serving = servers.FindByPort(work.Port); serving != nullptr && serving == newServer) {
            facts.newServerServing = serving->Named();
            facts.sourcePort = work.Port;
        }
        // The other databases of the list on the ports the conversion takes away.
        const std::string listFile = DatabaseList::FileFor(rcParam->cPathAppl());
        if (const auto list = DatabaseList::ReadAll(listFile))
            facts.sharedServers = sharedservers::Find(*list, work.DBFile, work.Port, servers.FindByPort(work.Port),
                                                      newServer);
        else
            facts.unreadList = listFile;
    }
    if (work.Firebird != nullptr)
        Guarded("TDBConvertor.GetCanDoConvert", [&] {
            if (work.Firebird->IsArchaicFirebird())
                facts.archaicVersion = work.Firebird->FirebirdVer;
        });
    return facts;
}

bool TDBConvertor::GetCanDoConvert() {
    if (!lIsReady)
        return false;
    if (iStatus_id == kFailed) {
        cMsg = GetcOperName() + " завершена с ошибкой";
        return false;
    }
    if (iStatus_id == kFinished) {
        cMsg = GetcOperName() + " успешно завершена";
        return false;
    }
    const std::string reasons = CheckReasons(PreCheckFacts());
    const bool result = reasons.empty();
    const std::string text =
        result ? "Доступна \"" + GetcOperName() + "\"" : GetcOperName() + " недоступна. \r\n" + reasons;
    WriteLog("Info: TDBConvertor.GetCanDoConvert: " + text);
    cMsg = text;
    return result;
}

void TDBConvertor::DoLoad() {
    lIsReady = false;
    cMsg = "Подключениe к БД \"" + rcParam->rDBWork->Caption + "\"";
    WriteLog("Info: TDBConvertor.DoLoad: " + cMsg);
    DoShowLog();
    Guarded("TDBConvertor.DoLoad", [] { rcParam->rDBWork->Refresh(); });
    lIsReady = true;
    DoShowLog();
}

bool TDBConvertor::RunDoDBConvert(std::chrono::milliseconds poll) {
    // The waiting thread serves as the main thread: a callback set on the run
    // would be run here while it waits, so nothing can deadlock.
    HeadlessMainThread mainThread;
    TDBConvertor convertor(nullptr, nullptr, &mainThread);
    convertor.InProcess = true;
    convertor.lIsReady = true;
    if (!Guarded(kProcName, [&] { convertor.DoDBConvert(); }))
        convertor.InProcess = false;
    mainThread.PumpUntil([&] { return !convertor.InProcess.load(); }, poll);
    convertor.JoinWorker();
    return convertor.iStatus_id == kFinished && !convertor.lError;
}

void TDBConvertor::DoDBConvert() {
    if (InProcess && !CanDoConvert()) {
        DoShowLog();
        InProcess = false;
        WriteLog("Error: TDBConvertor.DoDBConvert: " + GetcOperName() + " остановлена.");
        return;
    }
    // One run per converter: a second start would wait here for the first one's worker.
    if (iStatus_id != kCreated) {
        WriteLog("Error: TDBConvertor.DoDBConvert: " + GetcOperName() + " уже выполнялась.");
        InProcess = false;
        return;
    }
    FBNumOld = rcParam->rDBWork->FBNum();
    FBNumNew = rcParam->rDBFix->FBNum();
    if (FBNumNew == 0) {
        rcParam->rDBFix->FBVerNum = std::to_string(FBNumOld);
        FBNumNew = FBNumOld;
    }
    WriteLog("Info: TDBConvertor.DoDBConvert: FBNumOld=" + std::to_string(FBNumOld) +
             ", FBNumNew=" + std::to_string(FBNumNew));
    iStatus_id = kRunning;
    StartWorker([this] { DoDBConvertThread(); }, kProcName);
}

void TDBConvertor::Cancel(int sig) {
    if (finalStep_) {
        int none = 0;
        heldSignal_.compare_exchange_strong(none, sig);
        WriteLog("Warning: " + std::string(kProcName) + ": Сигнал " + platform::SignalName(sig) +
                 " получен во время восстановления БД: восстановление доводится до конца");
        return;
    }
    int none = 0;
    if (!cancelSignal_.compare_exchange_strong(none, sig))
        return;
    WriteLog("Error: " + std::string(kProcName) + ": " + CancelText());
    std::lock_guard lock(gbakMutex_);
    if (gbakRun_ != nullptr)
        gbakRun_->KillGroup();
}

std::string TDBConvertor::CancelText() const {
    return "Выполнение прервано: программа получила сигнал завершения " + platform::SignalName(cancelSignal_);
}

bool TDBConvertor::BeforeServiceStop(const std::string& service) {
    return Journal.Record(RunJournal::kServiceStop, {{"service", service}});
}

bool TDBConvertor::BeforeProgramEnd(uint32_t pid, const std::string& path) {
    return Journal.Record(RunJournal::kProgramEnd, {{"pid", std::to_string(pid)}, {"path", path}});
}

void TDBConvertor::AttachRoles(IRunControl* control) {
    TParam& p = *rcParam;
    for (TDBSysInfo* role : {p.rDBWork.get(), p.rDBMain.get(), p.rDBClone.get(), p.rDBFix.get(), p.rDBExt.get()})
        if (role != nullptr)
            role->RunControl = control;
}

bool TDBConvertor::CancellableStep(const std::string& caption, const std::function<bool()>& step) {
    const bool ok = !Cancelled() && step();
    if (Cancelled()) {
        cMsg = CancelText();
        return false;
    }
    // The summary names what failed the run: the step and the end of its text.
    if (!ok && cFailure.empty()) {
        constexpr size_t kLines = 10;
        std::vector<std::string> lines = text::SplitLines(text::Trim(cMsg));
        if (lines.size() > kLines)
            lines.erase(lines.begin(), lines.end() - kLines);
        cFailure = std::to_string(iStepNum) + ". " + caption;
        for (const std::string& line : lines)
            cFailure += "\r\n" + line;
    }
    return ok;
}

bool TDBConvertor::BeginJournal() {
    const TParam& p = *rcParam;
    const std::string source = p.rDBWork->DBFile;
    RunJournalRun run;
    run.operation = GetcOperName();
    run.started = text::FormatDateTime("dd.mm.yyyy hh:nn:ss", text::Now());
    const platform::ProcessIdentity self = platform::IdentityOf(platform::CurrentProcessId());
    run.pid = self.pid;
    run.pidStart = self.startTime;
    run.boot = platform::BootId();
    run.source = source;
    run.renamed = TParam::RoleFile(source, "_");
    run.clone = TParam::RoleFile(source, "_clone");
    run.fresh = TParam::RoleFile(source, "_fix");
    run.bad = TParam::RoleFile(source, "_bad");
    run.fbNumOld = FBNumOld;
    run.fbNumNew = FBNumNew;
    run.portOld = p.rDBWork->Port;
    std::string error;
    if (Journal.Begin(run, error))
        return true;
    cMsg = error;
    WriteLog("Error: " + std::string(kProcName) + ": " + cMsg);
    return false;
}

void TDBConvertor::DoDBConvertThread() {
    const ClearOnExit inProcess(InProcess, mainThread());
    const runsignals::RunScope signals(*this);
    std::string op;
    const bool stepsRan = Guarded(kProcName, [&] {
        iStatus_id = kRunning;
        IsRevert = IsServicesStart = false;
        op = GetcOperName();
        AttachRoles(this);
        StepsBegin(op + ". Старт", kProcName, true);
        const std::pair<std::string, std::function<bool()>> steps[] = {
            {"Проверка версии и установка Firebird", [this] { return BeginJournal() && CheckFirebirdVer(); }},
            {"Переименование БД, копирование БД", [this] { return DisconectRenameClone(); }},
            {"GFIX:  Проверка", [this] { return GFixValidate(); }},
            {"GFIX:  Исправление ошибок", [this] { return GFixMend(); }},
            {op, [this] { return MakeBackup(); }},
            {"Сверка структуры БД \"Исходной\" и \"Новой\"", [this] { return DBVerify(); }},
        };
        for (const auto& [caption, step] : steps)
            DoStep(caption, kProcName, [this, &caption, &step] { return CancellableStep(caption, step); }, false);
    });
    // An error that escaped the step runner fails the run: the final step
    // must then put the source back, not the new database in place.
    if (!stepsRan || Cancelled())
        lError = true;
    finalStep_ = true;
    Guarded(kProcName, [&] {
        iStatus_id = lError ? kFailed : kFinished;
        DoStep("Восстановление БД \"Исходная\"", kProcName, [this] { return DBWorkRevert(); }, true);
    });
    AttachRoles(nullptr);
    if (op.empty())
        op = GetcOperName();
    const std::string failed = Cancelled() ? op + " прервана" : op + " завершена с ошибкой";
    Guarded(kProcName, [&] { StepsEnd(op + " успешно завершена", failed + cError, kProcName); });
    Guarded(kProcName, [&] {
        cMsg = SummaryToStr();
        WriteLog("Info: TDBConvertor.DoDBConvert: " + cMsg);
        SendReport();
        DoShowLog();
    });
}
