/*
 * Builds and holds the program's one parameter object. The constructor registers the four
 * parameters, reads the database list to choose the source, derives the role file names from it,
 * writes the INI file when it is absent, finds the Firebird servers and creates the six roles:
 * five share the source's port and server, while the new role takes the server whose major version
 * matches FirebirdNum. The service members keep StoppedServices and ServicesRestarted in step by
 * name: ServicesAddFrom records services as stopped, ServicesStart starts those not running and
 * stores each outcome, and the text methods read both back.
 */
#include "converter/role/TParam.h"

#include "converter/role/DatabaseList.h"
#include "converter/role/TParamValues.h"
#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirewallRule.h"
#include "framework/log/FuncsMsg.h"
#include "framework/platform/PathStyle.h"
#include "framework/system/T_File.h"
#include "framework/system/T_Service.h"
#include "framework/system/T_WinInfo.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <exception>
#include <set>

TParam* rcParam = nullptr;

namespace {

constexpr const char* kLocalAddress = "127.0.0.1";
constexpr const char* kSupportAddress = "support@tovan.ru";

// The major version that a version text begins with; 0 for an empty text or
// one that does not begin with a digit (logged: the run then keeps the
// source's version).
int MajorOf(const std::string& version) {
    // Only the first character counts, so "4.0.2" gives 4; the result goes to FindByFBNum to
    // choose the new role's server.
    if (version.empty())
        return 0;
    if (version[0] < '0' || version[0] > '9') {
        WriteLogAsync("Warning: TParam.Create: Некорректная версия Firebird: " + text::OneLine(version));
        return 0;
    }
    return version[0] - '0';
}

// The alias asked for names no database of the list: which alias, where it
// was given, and the aliases there are.
std::string MissingAliasText(const std::string& alias, const std::string& origin,
                             const std::vector<std::string>& aliases) {
    std::string listed;
    // Each alias is quoted and joined with a comma: aliases a and b give "a", "b".
    for (const std::string& a : aliases)
        listed += (listed.empty() ? "" : ", ") + ("\"" + text::OneLine(a) + "\"");
    return "БД не выбрана: в списке баз данных tovan.xml нет БД с алиасом \"" + text::OneLine(alias) +
           "\" (параметр AliasBase " + origin + "). " +
           (listed.empty() ? std::string("В списке нет ни одной БД.") : "В списке есть: " + listed + ".");
}

} // namespace

std::string TParam::RoleFile(const std::string& cfFile, const std::string& cfSuffix, T_FileName::Style style) {
    // A name without an extension still gets its suffix.
    return cfFile.empty() ? std::string() : T_FileName::InsertBeforeExt(cfFile, cfSuffix, style);
}

TParam::TParam(std::vector<std::string> args, const std::string& executablePath)
    : T_Param(std::move(args), executablePath) {
    const std::string stars(72, '*');
    WriteLogAsync(stars);
    WriteLogAsync("*** ЗАПУСК ПРОГРАММЫ  " + cAppl() + "  версия: " + cvApplicationVersion + "  ***");
    WriteLogAsync(stars);
    WriteLogAsync(T_WinInfo::GetCurCmd());

    // The parameters are registered in the order of the private indices kAliasBase to kTimeout (0
    // to 3), which the accessors read by.
    AddParam("AliasBase", "",
             "Алиас \"Исходной\" БД в списке из tovan.xml. По умолчанию берется последняя активная БД");
    AddParam("FirebirdNum", "",
             "Версия Firebird для новой базы данных при конвертировании. По умолчанию совпадает с версией "
             "\"Исходной\" БД",
             paramvalues::FirebirdNumRefusal);
    AddParam("CLIENT_DEP_ID", "",
             "Номер подразделения в БД PC (client_dep_params.id). Используется для отправки отчета в PC. По "
             "умолчанию отчет не отправляется.");
    AddParam("timeout", "",
             "Задержка в секундах перед выполнением основной части программы. Используется для остановки SyncRecv "
             "перед обработкой БД. По умолчанию 0.",
             paramvalues::TimeoutRefusal);
    // This must follow the AddParam calls, because the text of known parameters is built from
    // Params().
    WarnUnknownArguments();

    // These defaults stand when LoadDatabaseList takes no entry from the list; when it takes one,
    // it overwrites them.
    DBWorkHost = kLocalAddress;
    DBWorkUserName = admin::kUserName;
    DBWorkPassword = admin::plumtrees();

    // The quotes are removed before the list is read, so the alias is compared without them.
    AliasBase(T_FileName::QuoteDel(AliasBase()));
    LoadDatabaseList();
    // The value is trimmed, unquoted and trimmed again: a value of spaces, quotes and 4 becomes
    // just 4.
    FirebirdNum(text::Trim(T_FileName::QuoteDel(text::Trim(FirebirdNum()))));

    // These names depend on DBWorkFile, which LoadDatabaseList may have just set, so the order
    // matters. For example, D/base.fdb gives D/base_.fdb, D/base_clone.fdb and D/base_fix.fdb.
    DBMainFile = RoleFile(DBWorkFile, "_");
    DBCloneFile = RoleFile(DBWorkFile, "_clone");
    DBFixFile = RoleFile(DBWorkFile, "_fix");
    // The reference role works on the same file as the renamed role.
    DBExtFile = DBMainFile;

    // Written after the list was read: it keeps the alias chosen now.
    FreeLists();
    // The INI file is written only when it is missing; a failed write is logged and construction
    // goes on.
    if (!T_File::FileExists(cvFileIni)) {
        try {
            SaveToFile(cvFileIni);
        } catch (const std::exception& e) {
            WriteLogAsync(std::string("Error: TParam.Create: ") + e.what());
        }
    }

    MemSize = T_WinInfo::GetMemSize();
    WriteLogAsync("Info: TParam.Create: Полный объем физической памяти в MB = " + std::to_string(MemSize) + " M");

    rFirebirdList = std::make_unique<TFirebird>();

    // A failure to create the folder is only logged; cPathTmp keeps the expanded path either way.
    cPathTmp = T_FileName::Expand(std::string("Temp") + platform::PathDelimiter(T_FileName::kNative));
    if (!T_File::FolderCreate(cPathTmp))
        WriteLogAsync("Error: TParam.Create: Ошибка создания каталога: " + cPathTmp);

    CheckFirewall();

    // s1 is the server on the source's port, and s2 is the server of the asked major version. When
    // no server matches, s2 is null and the new role gets an empty port.
    TFirebirdItem* s1 = rFirebirdList->FindByPort(DBWorkPort);
    TFirebirdItem* s2 = rFirebirdList->FindByFBNum(MajorOf(FirebirdNum()));
    const std::string p2 = s2 != nullptr ? s2->FirebirdPort : std::string();
    TFirebird* list = rFirebirdList.get();
    // Every role shares the host, character set, credentials and a raw pointer to the server list,
    // so rFirebirdList must outlive the roles; the destructor keeps that order.
    auto role = [&](const char* caption, const std::string& port, const std::string& version,
                    const std::string& file, TFirebirdItem* server) {
        return std::make_unique<TDBSysInfo>(caption, DBWorkHost, port, DBWorkCharSet, DBWorkUserName, DBWorkPassword,
                                            version, file, server, list);
    };
    rDBWork = role("Исходная", DBWorkPort, DBWorkFBVerNum, DBWorkFile, s1);
    rDBMain = role("Переименованная", DBWorkPort, DBWorkFBVerNum, DBMainFile, s1);
    rDBClone = role("Копия", DBWorkPort, DBWorkFBVerNum, DBCloneFile, s1);
    rDBFix = role("Новая", p2, FirebirdNum(), DBFixFile, s2);
    rDBExt = role("Эталонная", DBWorkPort, DBWorkFBVerNum, DBExtFile, s1);
    // The department role gets an empty file name.
    rDBDep = role("Подразделение", DBWorkPort, DBWorkFBVerNum, "", s1);

    // A failure to get the GUID is logged as a warning and leaves DEP_GUID empty.
    try {
        DEP_GUID = GetDepGUID();
    } catch (const std::exception& e) {
        WriteLogAsync(std::string("Warning: TParam.GetDepGUID: ") + e.what());
        DEP_GUID.clear();
    }
    EMail = kSupportAddress;
}

TParam::~TParam() {
    // The roles go first: they point at the service list's items.
    rDBWork.reset();
    rDBMain.reset();
    rDBClone.reset();
    rDBFix.reset();
    rDBExt.reset();
    rDBDep.reset();
    rFirebirdList.reset();
    StoppedServices.clear();
    ServicesRestarted.clear();
}

void TParam::LoadDatabaseList() {
    const std::string asked = AliasBase();
    std::string alias = asked;
    // Read may change alias, for example when none was asked, and the chosen one is stored back as
    // the parameter.
    const TDatabaseChoice choice = DatabaseList::Read(DatabaseList::FileFor(cPathAppl()), alias);
    AliasBase(alias);
    if (!choice.taken) {
        // A reason is set only when an alias was asked, the list loaded and nothing matched; all
        // other cases leave NoSourceReason empty.
        if (!asked.empty() && choice.loaded && !choice.matched)
            NoSourceReason = MissingAliasText(asked, OriginText(OriginByIndex(kAliasBase)), choice.aliases);
        return;
    }
    // Taking an entry resets the credentials to the administrator's and clears the character set,
    // whatever they held before.
    DBWorkHost = choice.host;
    DBWorkPort = choice.port;
    DBWorkFBVerNum = choice.fbVer;
    DBWorkUserName = admin::kUserName;
    DBWorkPassword = admin::plumtrees();
    DBWorkCharSet.clear();
    DBWorkFile = choice.file;
}

void TParam::WarnUnknownArguments() {
    // The window's Qt takes options of its own ("-platform offscreen").
    if (!ParamExists(kRunSwitch))
        return;
    // Only a run with /RUN warns; without it the function returns before anything is collected.
    std::string known;
    for (const R_Par& par : Params())
        known += par.cName + ", ";
    known += std::string("/i=<файл настроек> и ключ ") + kRunSwitch;
    // /RUN itself is excluded, so it is never reported as unknown.
    for (const std::string& arg : UnknownArguments({kRunSwitch})) {
        ArgumentWarnings.push_back("Параметр командной строки " + text::OneLine(arg) +
                                   " программе неизвестен и не использован (известны " + known + ")");
        WriteLogAsync("Warning: TParam.Create: " + ArgumentWarnings.back());
    }
}

bool TParam::CheckFirewall() {
    const std::string exe = cFileAppl();
    const std::string rule = firewall::RuleName(exe);
    const std::string command = firewall::RuleCommand(exe);
    // A rule that is already registered ends the check before anything is added. A failed add is
    // only logged, and the result stays true.
    if (firewall::RuleRegistered(rule))
        return true;
    std::string error;
    if (firewall::AddRule(exe, error))
        WriteLogAsync("Info: TParam.CheckFirewall: Добавлено разрешение " + rule + " на скачивание файлов: " + command);
    else
        WriteLogAsync("Error: TParam.CheckFirewall: Ошибка установки разрешения на скачивание файлов: " + command);
    return true;
}

bool TParam::ServicesAddFrom(TDBSysInfo* rfDBSysInfo) {
    // A null role adds nothing.
    if (rfDBSysInfo == nullptr)
        return true;
    for (const auto& item : rfDBSysInfo->Items) {
        // A service this tool asked to stop counts although it may still be
        // marked active: a stop refused to a later service ends the stopping
        // before the reload that marks the stopped ones inactive.
        if (!item->IsService || (item->IsActive && !item->ServiceNeedOn))
            continue;
        bool known = false;
        // Names are compared exactly, so a service that is already remembered keeps its recorded
        // state and is not added twice.
        for (const TServiceRec& rec : StoppedServices)
            known = known || rec.Name == item->ServiceName;
        if (!known) {
            TServiceRec rec;
            rec.Name = item->ServiceName;
            rec.State = TJclServiceState::ssStopped;
            StoppedServices.push_back(std::move(rec));
        }
    }
    return true;
}

bool TParam::ServicesAdd() { return ServicesAddFrom(rDBWork.get()); }

bool TParam::ServicesStart() {
    // Every remembered service passes this filter.
    return ServicesStart([](const std::string&) { return true; });
}

bool TParam::ServicesStart(const std::function<bool(const std::string& name)>& which) {
    for (const TDBSysInfo* role : {rDBWork.get(), rDBFix.get()})
        if (role != nullptr)
            WriteLogAsync(role->FBVer + " " + role->FBVerNum + " " + role->FirebirdDir());
    servicestart::Options options;
    options.attempts = kServiceStartAttempts;
    options.pollSeconds = ServiceStartPolls;
    options.logHead = "TParam.ServicesStart";
    bool result = true;
    // Services already marked running are skipped, so a second call does not start them again.
    for (TServiceRec& rec : StoppedServices) {
        if (rec.State == TJclServiceState::ssRunning)
            continue;
        // A service that fails the filter is not started, but it still makes the result false.
        if (!which(rec.Name)) {
            result = false;
            continue;
        }
        servicestart::Result started = servicestart::StartUntilRunning(rec.Name, options);
        if (started.Running())
            rec.State = TJclServiceState::ssRunning;
        else
            result = false; // stays stopped: a later call tries again
        // The older outcome for the same name is dropped first, so ServicesRestarted holds only
        // the latest start of each service.
        std::erase_if(ServicesRestarted, [&](const TServiceRestart& r) { return r.Name == rec.Name; });
        ServicesRestarted.push_back({rec.Name, std::move(started)});
    }
    return result;
}

const TParam::TServiceRestart* TParam::LastStart(const std::string& name) const {
    for (const TServiceRestart& restart : ServicesRestarted)
        if (restart.Name == name)
            return &restart;
    return nullptr;
}

std::string TParam::StoppedServicesToStr(bool lfStoppedOnly) const {
    std::string out;
    for (const TServiceRec& rec : StoppedServices) {
        if (rec.State == TJclServiceState::ssRunning && lfStoppedOnly)
            continue;
        const TServiceRestart* last = LastStart(rec.Name);
        // A service with no start attempt shows its recorded state. One reported gone shows the
        // fixed text, and any other shows the state its last start reached.
        const std::string state =
            last == nullptr                                          ? T_Service::ServiceStateToStr(rec.State)
            : last->Result.outcome == servicestart::Outcome::kGone ? "не найдена в списке служб"
                                                                     : T_Service::ServiceStateToStr(last->Result.rec.State);
        out += "Service=" + text::OneLine(rec.Name) + " " + state + "\r\n";
    }
    return out;
}

std::vector<std::string> TParam::ServicesNotRunning() const {
    std::vector<std::string> out;
    for (const TServiceRec& rec : StoppedServices) {
        // The live state is queried each time; an empty text from NotRunningText means the service
        // runs, and it is left out.
        const TServiceRec now = T_Service::ServiceByName(rec.Name);
        std::string why = servicestart::NotRunningText(now, rec.Name);
        if (why.empty())
            continue;
        // The last start's reason stands while the service is there and
        // still does not run: the manager's refusal, or its ending by itself.
        const TServiceRestart* last = LastStart(rec.Name);
        if (now.Found() && last != nullptr && !last->Result.Running() &&
            last->Result.outcome != servicestart::Outcome::kGone)
            why = last->Result.why;
        out.push_back(why);
    }
    return out;
}

int TParam::GetDBDoubleCount() const {
    std::set<std::string> files;
    // Names are upper-cased, so two paths that differ only in case count once. Only files that
    // exist are counted, and the reference role is left out because it shares the renamed file.
    for (const TDBSysInfo* role : {rDBWork.get(), rDBMain.get(), rDBClone.get(), rDBFix.get()})
        if (role != nullptr && T_File::FileExists(role->DBFile))
            files.insert(text::UpperText(role->DBFile));
    return static_cast<int>(files.size());
}

int TParam::Disconnet() {
    int count = 0;
    // Only roles whose Disconnect returns true are counted.
    for (TDBSysInfo* role : {rDBWork.get(), rDBMain.get(), rDBClone.get(), rDBFix.get(), rDBExt.get()})
        if (role != nullptr && role->Disconnect())
            ++count;
    return count;
}

TParamScope::TParamScope(std::vector<std::string> args, const std::string& executablePath)
    : param_(std::make_unique<TParam>(std::move(args), executablePath)) {
    // rcParam is set only after TParam has been fully built; if its constructor throws, rcParam is
    // left unchanged.
    rcParam = param_.get();
}

TParamScope::~TParamScope() {
    // rcParam is cleared before the reset, so it is already null while TParam's destructor runs.
    rcParam = nullptr;
    param_.reset();
}
