/*
 * Keeps the Firebird services the service manager reports, those whose names begin with
 * fbkit::kServicePrefix, as TFirebirdItem objects owned by Items, and answers lookups by service
 * name, major version and port. The constructor fills the list and records once whether the
 * process has administrator rights, which CanInstall and ServiceInst both require. ServiceInst
 * runs a fixed order: EnsureKit brings the kit folder, SetKitPassword sets the program's
 * administrator password, and RegisterService runs instsvc, reads the new service into the list
 * and gives it a free port; each failure adds a line to InstError. AutoRefresh hands the current
 * service names to a background watcher, and ApplyAutoRefresh copies its readings back into the
 * matching items.
 */
#include "converter/servers/TFirebird.h"

#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdFetch.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/FirebirdKitPassword.h"
#include "converter/servers/FirebirdScManager.h"
#include "converter/servers/TFirebirdAutoRefresh.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/http/FolderDownload.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/ServiceManager.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/TcpListen.h"
#include "framework/system/T_Cmd.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "framework/system/T_WinInfo.h"
#include "framework/text/Convert.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

namespace {

// FindPortFree tries this many consecutive ports from its first one: from 3050 it tries 3050
// through 3149.
constexpr int kPortsTried = 100;
// -1: the download's default of five further attempts.
constexpr int kKitFetchRepeat = -1;

// The list's item of a service as the manager reports it.
TFirebirdItem* AddService(TFirebird& list, const platform::ServiceInfo& s) {
    // The manager's state and start type are converted by fbscm before they go into the item.
    return list.ItemsAdd(s.name, s.imagePath, s.displayName, s.objectName, fbscm::StateOf(s),
                         fbscm::StartTypeOf(s.startType));
}

} // namespace

TFirebird::TFirebird() {
    LoadFirebirdServices();
    // Read once here; CanInstall and ServiceInst check this stored value, not the current rights.
    IsMsAdmin = T_WinInfo::IsMsAdmin();
    WriteLog(std::string("Info: TFirebird.Create: Права администратора: ") + (IsMsAdmin ? "ЕСТЬ" : "НЕТ"));
}

TFirebird::~TFirebird() {
    // The watcher is stopped before the items are cleared.
    StopAutoRefresh();
    Clear();
}

void TFirebird::Clear() { Items.clear(); }

void TFirebird::LoadFirebirdServices() {
    // Replaces the whole list; a service whose name lacks the prefix is skipped.
    Clear();
    for (const platform::ServiceInfo& s : fbscm::ReadServices("LoadFirebirdServices", servicesRead_))
        if (s.name.starts_with(fbkit::kServicePrefix))
            AddService(*this, s);
}

// Appends the item of one service, named prefix plus cfSvcName, without clearing the list or
// checking whether it already holds that service; nullptr when the manager does not list it.
TFirebirdItem* TFirebird::LoadFirebirdService(const std::string& cfSvcName) {
    const std::string wanted = fbkit::kServicePrefix + cfSvcName;
    // Failures read as the list's own, as the window shows them.
    for (const platform::ServiceInfo& s : fbscm::ReadServices("LoadFirebirdServices"))
        if (s.name == wanted)
            return AddService(*this, s);
    return nullptr;
}

TFirebirdItem* TFirebird::ItemsAdd(const std::string& cfName, const std::string& cfFileName,
                                   const std::string& cfDisplayName, const std::string& cfStartName,
                                   TJclServiceState rfState, TJclServiceStartType rfStartType) {
    auto item = std::make_unique<TFirebirdItem>();
    // Taken before the push, so the index equals the item's position from 0 as long as items are
    // only appended.
    item->Index = Count();
    item->ServiceName = cfName;
    item->FileName = cfFileName;
    item->DisplayName = cfDisplayName;
    item->ServiceStartName = cfStartName;
    item->ServiceState = rfState;
    item->ServiceStartType = rfStartType;
    item->LoadPropety();
    WriteLog("Info: TFirebird.ItemsAdd: Найдена служба: " + cfName + "\r\n FileName: " + item->FileName +
             "\r\n DisplayName: " + item->DisplayName + "\r\n ServiceStartName: " + item->ServiceStartName +
             "\r\n ServiceState: " + T_Service::ServiceStateToStr(item->ServiceState) +
             "\r\n ServiceStartType: " + T_Service::ServiceStartTypeToStr(item->ServiceStartType) +
             "\r\n FirebirdInstance: " + item->FirebirdInstance + "\r\n FirebirdDir: " + item->FirebirdDir +
             "\r\n FirebirdVer: " + item->FirebirdVer + "\r\n FirebirdPort: " + item->FirebirdPort);
    Items.push_back(std::move(item));
    // The pointer stays owned by Items and lives until Clear or the next LoadFirebirdServices.
    return Items.back().get();
}

TFirebirdItem* TFirebird::FindByService(const std::string& cfServiceName) const {
    for (const auto& item : Items)
        if (item->ServiceName == cfServiceName)
            return item.get();
    return nullptr;
}

// Keeps scanning, so the last item of that major version wins; an item whose version is not a
// number counts as -1.
TFirebirdItem* TFirebird::FindByFBNum(int ifFBNum) const {
    TFirebirdItem* found = nullptr;
    for (const auto& item : Items)
        if (MajorOrNone(*item) == ifFBNum)
            found = item.get();
    return found;
}

// Turns the conversion error of a version not starting with a number into -1, with a warning, so
// lookups skip that item instead of throwing.
int TFirebird::MajorOrNone(const TFirebirdItem& item) {
    try {
        return item.FBNum();
    } catch (const text::EConvertError&) {
        WriteLog("Warning: TFirebird.FindByFBNum: Служба " + item.ServiceName + ": версия Firebird \"" +
                 item.FirebirdVer + "\" не начинается с номера, служба пропускается");
        return -1;
    }
}

// Only running services count; both ports pass through PortOrDefault, so an empty port matches the
// default one. The last match wins.
TFirebirdItem* TFirebird::FindByPort(const std::string& cfPort) const {
    const std::string port = fbconf::PortOrDefault(cfPort);
    TFirebirdItem* found = nullptr;
    for (const auto& item : Items)
        if (item->ServiceState == TJclServiceState::ssRunning && fbconf::PortOrDefault(item->FirebirdPort) == port)
            found = item.get();
    return found;
}

// Returns, as text, the first port on which a listen on all interfaces succeeds, or "-1" when none
// of the tried ports does. A failed check with an error code is logged as an error, one without as
// a busy port.
std::string TFirebird::FindPortFree(const std::string& cfPort) const {
    const int first = text::StrToInt(fbconf::PortOrDefault(cfPort));
    const std::string head = "TFirebird.FindPortFree: ";
    for (int port = first; port < first + kPortsTried; ++port) {
        std::error_code ec;
        if (platform::CanListenTcp_sys("0.0.0.0", port, ec)) {
            WriteLog("Info: " + head + "Для подключения найден свободный порт " + std::to_string(port));
            return std::to_string(port);
        }
        if (ec)
            WriteLog("Error: " + head + "Ошибка подключения к 0.0.0.0:" + std::to_string(port) + " : " +
                     platform::SystemErrorLogText(ec));
        else
            WriteLog("Info: " + head + "Порт " + std::to_string(port) + " занят");
    }
    return "-1";
}

// Only the first character of the trimmed text is the major version: "3.0.10" gives 3, and "10"
// gives 1, which is refused. Msg is cleared first and set on each refusal; for 2 it also describes
// the install when true is returned.
bool TFirebird::CanInstall(const std::string& cfFBNum) {
    Msg.clear();
    const std::string t = text::Trim(cfFBNum);
    if (t.empty()) {
        Msg = "Не задана версия для установки Firebird.";
        return false;
    }
    if (t[0] < '0' || t[0] > '9') {
        Msg = "Не корректно задана версия для установки Firebird: " + text::OneLine(cfFBNum);
        return false;
    }
    const int n = t[0] - '0';
    const std::string number = std::to_string(n);
    if (n < 2) {
        Msg = "Установка Firebird выполняется только для версии больше 2";
        return false;
    }
    const TFirebirdItem* found = FindByFBNum(n);
    // For 2, a found service is not enough: without the embedded folder the embedded kit still has
    // to be installed, so the check goes on to the rights.
    if (n == 2 && found != nullptr) {
        const std::string embedded = EmbeddedFirebirdDir();
        if (T_File::FolderExists(embedded)) {
            Msg = "Установка не требуется. Для версии Firebird " + number +
                  " найдена служба: " + text::OneLine(found->DisplayName) + " и найдена папка " +
                  text::OneLine(embedded) + " с Embedded версий Firebird";
            return false;
        }
        Msg = "Установка Embedded версии Firebird 2.5";
    } else if (n == 2) {
        Msg = "Установка Firebird " + number + " и службы для запуска сервера Firebird.";
    } else if (found != nullptr) {
        Msg = "Установка не требуется. Для версии Firebird " + number +
              " найдена служба: " + text::OneLine(found->DisplayName);
        return false;
    }
    // The rights line is appended to the message already chosen, so the window shows what would be
    // installed and why it cannot be.
    if (!IsMsAdmin) {
        Msg += "\r\nДля установки службы требуются права администратора.";
        return false;
    }
    return true;
}

// Both failure fields are reset on every call. A service already present for the version counts as
// success with nothing fetched.
bool TFirebird::ServiceInst(int ifFBNum) {
    const std::string number = std::to_string(ifFBNum);
    InstError.clear();
    InstPasswordRefused = false;
    WriteLog("Info: TFirebird.ServiceInst: Установка службы для Firebird " + number);
    if (!IsMsAdmin) {
        WriteLog("Error: TFirebird.ServiceInst: Нет прав администратора ");
        AddInstError("Для установки службы требуются права администратора.");
        return false;
    }
    bool result = false;
    if (const TFirebirdItem* found = FindByFBNum(ifFBNum)) {
        result = true;
        WriteLog("Info: TFirebird.ServiceInst: Для версии Firebird " + number +
                 " найдена служба: " + found->DisplayName);
    } else {
        const std::string kitName = fbkit::KitName(ifFBNum);
        const std::string kitDir = fbkit::KitDir(kitName);
        T_File::FolderCreate(fbkit::BaseDir());
        bool fetched = false;
        // fetched tells whether this call brought the kit; it decides below whether the kit may be
        // removed.
        if (!EnsureKit(kitName, fetched))
            return false;
        if (!SetKitPassword(ifFBNum, kitDir)) {
            // Its administrator keeps the kit's own password: the next
            // attempt fetches the kit afresh instead of finding this one.
            // A kit that was there before this attempt is not ours to remove.
            InstPasswordRefused = true;
            if (fetched)
                RemoveFetchedKit(kitDir);
            return false;
        }
        result = RegisterService(ifFBNum, kitDir);
    }
    // The conversion takes 2.5's gbak from the embedded kit.
    if (bool fetched = false; ifFBNum == 2 && !EnsureKit(fbkit::EmbeddedKitName(), fetched))
        result = false;
    return result;
}

void TFirebird::AddInstError(const std::string& text) {
    // Lines are joined with CRLF; the first gets no separator.
    InstError += (InstError.empty() ? "" : "\r\n") + text;
}

void TFirebird::InstFailed(const std::string& text) {
    WriteLog("Error: TFirebird.ServiceInst: " + text);
    AddInstError(text);
}

void TFirebird::RemoveFetchedKit(const std::string& kitDir) {
    // Success is judged by whether the folder still exists afterwards.
    T_File::FolderDelete(kitDir);
    if (T_File::FolderExists(kitDir)) {
        // Left with its own password: the window says so as well.
        InstFailed("Не удалена папка " + kitDir);
        return;
    }
    WriteLog("Info: TFirebird.ServiceInst: Удалена папка " + kitDir +
             ": пароль администратора сервера в ней не установлен");
}

bool TFirebird::EnsureKit(const std::string& kitName, bool& fetched) {
    const std::string kitDir = fbkit::KitDir(kitName);
    fetched = false;
    // Settles a folder swap cut short first, so a kit set aside by an interrupted fetch is found
    // by the check below.
    SettleFolderSwap(fbkit::BaseDir(), kitName); // a kit set aside by a fetch cut short counts
    if (fbkit::KitPresent(kitDir))
        return true;
    // An incomplete kit folder is replaced only by a fetched kit that was
    // checked and holds firebird.conf.
    const std::string res = fbkit::FetchFolder(kitName, fbkit::kConfFile, fbkit::BaseDir(),
                                               T_FileName::FolderTmp() + fbkit::KitArchiveName(kitName),
                                               kKitFetchRepeat);
    // Success is judged by the kit's presence, not by the fetch's text; that text is only
    // reported, before the general failure line.
    if (fbkit::KitPresent(kitDir)) {
        fetched = true;
        WriteLog("Info: TFirebird.ServiceInst: Дистрибутив Firebird получен: " + kitDir);
        return true;
    }
    if (!res.empty())
        InstFailed(res);
    InstFailed("Ошибка копирования дистрибутива Firebird в " + kitDir);
    return false;
}

bool TFirebird::SetKitPassword(int ifFBNum, const std::string& kitDir) {
    const std::string head = "TFirebird.ServiceInst: ";
    std::string why;
    // why receives the reason from SetAdminPassword and goes into InstError on its own line.
    if (!fbkit::SetAdminPassword(ifFBNum, kitDir, why)) {
        InstFailed("Ошибка установки пароля администратора " + std::string(admin::kUserName) +
                   " сервера Firebird в " + kitDir + "\r\n" + why);
        return false;
    }
    WriteLog("Info: " + head + "Администратору " + admin::kUserName + " сервера Firebird в " + kitDir +
             " установлен пароль программы");
    return true;
}

bool TFirebird::RegisterService(int ifFBNum, const std::string& kitDir) {
    const std::string number = std::to_string(ifFBNum);
    const std::string instance = fbkit::OwnInstance(ifFBNum);
    // 2.5 kits keep their programs in bin/ and take "-c" for the classic server.
    const std::string programs = fbkit::KitProgramDir(ifFBNum, kitDir);
    // The command is "<programs>instsvc install [-c] -name <instance>", with "-c" only for 2.
    CmdCommand install({programs + fbkit::Program("instsvc"), "install"});
    if (ifFBNum == 2)
        install.args.push_back("-c");
    install.args.insert(install.args.end(), {"-name", instance});
    CmdScript script;
    script.Add(std::move(install));
    // The run's result is not read; whether the install worked is judged by the service appearing
    // in the manager's list.
    CmdRun run = T_Cmd::RunCmd(script, T_Cmd::DefaultFile(), true);

    // Appends the new service's item to Items, so later lookups find it.
    TFirebirdItem* item = LoadFirebirdService(instance);
    if (item == nullptr) {
        InstFailed("Ошибка установки службы для Firebird " + number);
        return false;
    }
    const std::string port = FindPortFree(InstallFirstPort);
    if (port == "-1") {
        // Keeping the kit's port would put the new server where another one listens.
        InstFailed("Не найден свободный порт для службы " + item->ServiceName);
        return false;
    }
    // When the port cannot be set, the service stays installed and in the list; SetPort's message
    // becomes the install error.
    if (!item->SetPort(port)) {
        AddInstError(item->MsgError);
        return false;
    }
    WriteLog("Info: TFirebird.ServiceInst: Успешно установлен Firebird " + number + " и служба: " + item->DisplayName);
    return true;
}

std::string TFirebird::EmbeddedFirebirdDir() const { return fbkit::KitDir(fbkit::EmbeddedKitName()); }

std::string TFirebird::FBClientFile(int ifFBNum) const {
    const std::string file = TFirebirdClient::ClientFile(ifFBNum);
    // Empty when the client file is not on disk.
    return T_File::FileExists(file) ? file : std::string();
}

std::string TFirebird::FBClientVers(const std::string& cfFBFile) {
    return T_File::FileExists(cfFBFile) ? fbkit::FileVersionText(cfFBFile) : std::string();
}

std::string TFirebird::FBClientByPort(const std::string& cfPort, IMainThread* mainThread) const {
    const TFirebirdItem* item = FindByPort(cfPort);
    if (item == nullptr)
        return "none";
    const int n = MajorOrNone(*item);
    // "none" both when no running service listens on the port and when its major version lies
    // outside 2 to 4.
    return n >= 2 && n <= 4 ? TFirebirdClient::FBClientFile(item->FirebirdVer, mainThread) : "none";
}

std::string TFirebird::DBLibraryByPort(const std::string& cfPort, IMainThread* mainThread) {
    // Reads the service list anew through a separate TFirebird instead of this object's items.
    const TFirebird fresh;
    return fresh.FBClientByPort(cfPort, mainThread);
}

std::string TFirebird::CurrentFirebirdDir(TpFIBTransaction* ARdTr) {
    std::string version;
    try {
        version = TFirebirdClient::QueryEngineVersion(ARdTr);
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: TDBSysInfo.LoadDBSysInf: Ошибка загрузки системных параметров БД: ") + e.what());
    }
    // The major version is the first character of the engine's version text: "3.0.7" gives 3.
    const int major = text::StrToInt(version.substr(0, 1));
    // Looks the version up in a freshly read service list, not in a kept one.
    const TFirebird fresh;
    const TFirebirdItem* item = fresh.FindByFBNum(major);
    return item != nullptr ? item->FirebirdDir : std::string();
}

void TFirebird::AutoRefresh(std::function<void()> ffNotify) {
    // Any earlier watcher is stopped first. The names are copied now, so services added to Items
    // later are not watched.
    StopAutoRefresh();
    std::vector<std::string> names;
    for (const auto& item : Items)
        names.push_back(item->ServiceName);
    autoRefresh_ = std::make_unique<TFirebirdAutoRefresh>(std::move(names), AutoRefreshInterval, std::move(ffNotify));
}

bool TFirebird::AutoRefreshRunning() const { return autoRefresh_ != nullptr && autoRefresh_->Running(); }

void TFirebird::StopAutoRefresh() { autoRefresh_.reset(); }

bool TFirebird::ApplyAutoRefresh() {
    if (autoRefresh_ == nullptr)
        return false;
    // When the watcher holds no records, nothing changes and false is returned; a record matches
    // every item of its service name.
    const std::vector<TFirebirdServiceRecord> records = autoRefresh_->Take();
    for (const TFirebirdServiceRecord& rec : records)
        for (const auto& item : Items) {
            if (item->ServiceName != rec.ServiceName)
                continue;
            if (!rec.Found) {
                // Nothing is known of it any more but that it has gone.
                item->ServiceState = TJclServiceState::ssUnknown;
                item->MsgError = "Служба " + rec.ServiceName + " не найдена в списке служб";
                continue;
            }
            // A found record overwrites these five fields but leaves MsgError as it was.
            item->FileName = rec.FileName;
            item->DisplayName = rec.DisplayName;
            item->ServiceStartName = rec.ServiceStartName;
            item->ServiceState = rec.ServiceState;
            item->ServiceStartType = rec.ServiceStartType;
        }
    return !records.empty();
}
