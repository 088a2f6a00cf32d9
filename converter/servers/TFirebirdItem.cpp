#include "converter/servers/TFirebirdItem.h"

#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_Cmd.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Convert.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <cctype>
#include <thread>

namespace {

using S = TJclServiceState;
using namespace std::chrono_literals;

std::string RemoveAll(std::string s, const std::string& what) {
    for (auto i = s.find(what); i != std::string::npos; i = s.find(what))
        s.erase(i, what.size());
    return s;
}

// The folder lies strictly below base (both normalised, with trailing delimiter).
bool StrictlyBelow(const std::string& folder, const std::string& base) {
    const std::string f = T_FileName::FolderSlejIns(T_FileName::Norm(folder));
    const std::string b = T_FileName::FolderSlejIns(T_FileName::Norm(base));
    return b.size() > 1 && f.size() > b.size() && f.compare(0, b.size(), b) == 0;
}

} // namespace

long long FirebirdVersionValue(const std::string& version) {
    std::string rest = version;
    long long value = 0;
    for (int part = 0; part < 3; ++part) {
        const auto dot = rest.find('.');
        int number = 0;
        if (dot != std::string::npos) {
            number = text::StrToInt(rest.substr(0, dot));
            rest.erase(0, dot + 1);
        } else {
            rest.clear();
        }
        value = value * 1000 + number;
    }
    return value;
}

void TFirebirdItem::Wait(std::chrono::milliseconds ms) const {
    if (Pause)
        Pause(ms);
    else
        std::this_thread::sleep_for(ms);
}

std::string TFirebirdItem::Executable() const {
    size_t cut = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i + 1 < FileName.size(); ++i) {
        if (FileName[i] == '"')
            quoted = !quoted;
        else if (!quoted && FileName.compare(i, 2, "-s") == 0 &&
                 (i == 0 || std::isblank(static_cast<unsigned char>(FileName[i - 1])) != 0)) {
            cut = i;
            break;
        }
    }
    return T_FileName::QuoteDel(text::Trim(FileName.substr(0, cut)));
}

void TFirebirdItem::LoadPropety() {
    FirebirdDir = RemoveAll(T_FileName::ExtractFileFolder(Executable()), "\"");
    FirebirdInstance = text::Trim(RemoveAll(DisplayName, fbkit::kDisplayPrefix));
    const std::string exe = Executable();
    FirebirdVer = TFirebird::FBClientVers(exe);
    const std::string conf = ConfFile();
    std::string bytes;
    std::error_code ec;
    if (!conf.empty() && platform::ReadFileBytes(conf, bytes, ec)) {
        const std::string port = fbconf::ReadPort(bytes);
        if (!port.empty())
            FirebirdPort = port;
    }
}

std::string TFirebirdItem::ConfFile() const { return fbkit::KitConfFile(FirebirdDir); }

bool TFirebirdItem::ControlAttempts(bool stop) {
    const std::string op = stop ? "ServiceStop" : "ServiceStart";
    const std::string head =
        "Info: TFirebirdItem." + op + (stop ? ": Остановка службы " : ": Запуск службы ") + ServiceName;
    const S wanted = stop ? S::ssStopped : S::ssRunning;
    WriteLog(head);
    bool done = false;
    for (int attempt = -1; attempt <= 10; ++attempt) {
        if (attempt > 0)
            WriteLog(head + " попытка " + std::to_string(attempt));
        const TServiceRec rec = stop ? T_Service::ServiceStop(ServiceName, 0, false, PollSeconds)
                                     : T_Service::ServiceStart(ServiceName, PollSeconds);
        ServiceState = rec.State;
        // A refusal that no waiting changes (a disabled service, a missing
        // program, no right) ends the attempts at once, with its reason.
        const bool refused = T_Service::Refusal(rec) == TServiceRefusal::srForGood;
        if (!rec.Error.empty()) {
            MsgError = rec.Error;
            if (!stop) {
                StartRefused = refused;
                // The reason in the program's words for the summary and the
                // windows; the system's own words follow in the log only.
                if (refused)
                    MsgError = StartRefusalText(rec);
                WriteLog("Error: TFirebirdItem.ServiceStart: " + MsgError + (refused ? "\r\n" + rec.Error : ""));
            } else {
                WriteLog("Error: TFirebirdItem.ServiceStop: " + ServiceName + "\r\n" + MsgError);
                if (rec.ErrorCode == platform::kErrorServiceCannotAcceptCtrl)
                    WriteLog("Warning: TFirebirdItem.ServiceStop: Ждем завершения предыдущей команды.");
                if (rec.ErrorCode == platform::kErrorAccessDenied)
                    WriteLog("Error: TFirebirdItem.ServiceStop: Отказано в доступе при остановке службы " +
                             ServiceName + " процесса " + FileName);
            }
        }
        if (refused)
            break;
        if (ServiceState == wanted) {
            done = true;
            break;
        }
        if (attempt < 10)
            Wait(attempt <= 0 ? 100ms : 10000ms);
    }
    if (done)
        WriteLog("Info: TFirebirdItem." + op + (stop ? ": Остановлена служба: " : ": Запущена служба: ") + ServiceName);
    else
        WriteLog("Error: TFirebirdItem." + op +
                 (stop ? ": Ошибка при остановке службы " : ": Ошибка при запуске службы ") + ServiceName +
                 " процесса " + FileName);
    return done;
}

std::string TFirebirdItem::Named() const { return DisplayName.empty() ? ServiceName : DisplayName; }

std::string TFirebirdItem::StartRefusalText(const TServiceRec& rec) const {
    const std::string service = text::OneLine(Named());
    if (T_Service::Paused(rec))
        return "Служба " + service + " приостановлена и не может быть запущена. Возобновите ее работу в " +
               "диспетчере служб или остановите ее.";
    switch (rec.ErrorCode) {
    case platform::kErrorServiceDisabled:
        return DisabledText(Named()); // which puts the name on one line itself
    case platform::kErrorServiceDoesNotExist:
        return "Служба " + service + " не установлена.";
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound:
        return "Не найдена программа службы " + service + ": " + text::OneLine(Executable());
    case platform::kErrorBadExeFormat:
        return "Программа службы " + service + " не может быть запущена: " + text::OneLine(Executable());
    case platform::kErrorFailedServiceControllerConnect:
        return "Не найдена программа запуска служб: служба " + service +
               " не может быть запущена. Переустановите программу.";
    case platform::kErrorServiceLogonFailed:
        return "Служба " + service + " не может быть запущена: не удалось войти в систему под ее учетной записью. " +
               "Проверьте учетную запись службы в диспетчере служб.";
    case platform::kErrorAccessDenied:
        return "Отказано в доступе при запуске службы " + service + ".";
    default:
        return "Служба " + service + " не может быть запущена.";
    }
}

bool TFirebirdItem::ServiceStop() {
    if (ServiceState == S::ssStopped)
        return true;
    ServiceNeedOn = true;
    return ControlAttempts(true);
}

bool TFirebirdItem::ServiceStart() {
    StartRefused = false;
    if (ServiceState == S::ssRunning)
        return true;
    return ControlAttempts(false);
}

bool TFirebirdItem::ServiceStartTypeSet(TJclServiceStartType rfStartType) {
    if (!T_Service::ServiceStartTypeSet(ServiceName, rfStartType))
        return false;
    // The item tells what it has now, as after a stop or a start.
    ServiceStartType = rfStartType;
    return true;
}

bool TFirebirdItem::SetPort(const std::string& cfPort) {
    const std::string head = "TFirebirdItem.SetPort: ";
    std::string port;
    if (!fbconf::NormalPort(cfPort, port)) {
        MsgError = "Некорректный номер порта: \"" + cfPort + "\". Допустимы номера от 1 до 65535.";
        WriteLog("Error: " + head + MsgError);
        return false;
    }
    if (FirebirdPort == port)
        return true;
    WriteLog("Info: " + head + "Переключение с порта " + fbconf::PortOrDefault(FirebirdPort) +
             " на порт " + port);
    const S before = ServiceState;
    // A server that still runs would keep its old port while the list shows the new one.
    if (!ServiceStop()) {
        MsgError = "Служба " + ServiceName + " не остановлена, порт не изменен.";
        WriteLog("Error: " + head + MsgError);
        return false;
    }
    bool written = false;
    const std::string conf = ConfFile();
    std::string bytes;
    std::error_code ec;
    if (conf.empty()) {
        MsgError = "Не найден файл " + std::string(fbkit::kConfFile) + " в папке " + FirebirdDir;
        WriteLog("Warning: " + head + MsgError);
    } else if (!platform::ReadFileBytes(conf, bytes, ec)) {
        MsgError = "Ошибка чтения файла " + conf;
        WriteLog("Error: " + head + MsgError);
    } else {
        const platform::Replaced replaced =
            platform::ReplaceFileContent(conf, fbconf::WithPort(bytes, port), platform::kKeepMode, ec);
        written = replaced == platform::Replaced::OnDisk;
        // The item follows the file: a server started from it serves the new port.
        if (replaced != platform::Replaced::No)
            FirebirdPort = port;
        if (replaced == platform::Replaced::NotFlushed) {
            MsgError = "Файл " + conf + " записан, но не сброшен на диск: " + platform::SystemErrorText(ec);
            WriteLog("Error: " + head + MsgError);
        } else if (replaced == platform::Replaced::No) {
            MsgError = "Ошибка записи файла " + conf + ": " + platform::SystemErrorText(ec);
            WriteLog("Error: " + head + MsgError);
        }
    }
    const bool restarted = before != S::ssRunning || ServiceStart();
    return written && restarted;
}

bool TFirebirdItem::ServiceUninstall() {
    const std::string head = "TFirebirdItem.ServiceUninstall: ";
    WriteLog("Info: " + head + "Деинсталляция службы Firebird " + ServiceName + " процесса " + FileName);
    const bool ours = text::UpperAscii(FirebirdInstance).find("VOK") != std::string::npos;
    if (!ours || !fbkit::ValidInstanceName(FirebirdInstance)) {
        WriteLog("Error: " + head + "Деинсталляция службы Firebird " + ServiceName +
                 " запрещена. Разрешено деинсталлировать только службы устыновленные из дистрибутива ТОВАН.");
        return false;
    }
    // The snapshot may be old: the manager's state decides whether to stop.
    const TServiceRec now = T_Service::ServiceByName(ServiceName);
    if (now.Name != "none")
        ServiceState = now.State;
    if (now.Name != "none" && now.State != S::ssStopped && !ServiceStop()) {
        WriteLog("Error: " + head + "Служба " + ServiceName + " не остановлена, деинсталляция отменена.");
        return false;
    }

    CmdScript script;
    script.Add(CmdCommand({FirebirdDir + fbkit::Program("instsvc"), "remove", "-name", FirebirdInstance}));
    CmdRun run = T_Cmd::RunCmd(script, T_Cmd::DefaultFile(), true);
    if (T_Service::ServiceByName(ServiceName).Name != "none") {
        WriteLog("Error: " + head + "Служба " + ServiceName + " не удалена (" + FirebirdDir +
                 fbkit::Program("instsvc") + " remove), папка сервера не удаляется.");
        return false;
    }

    // The kit's folder: the one holding firebird.conf (2.5 kits keep the server in bin/).
    const std::string conf = ConfFile();
    const std::string kitDir = conf.empty() ? FirebirdDir : T_FileName::ExtractFileFolder(conf);
    const std::string base = fbkit::BaseDir();
    if (!StrictlyBelow(kitDir, base)) {
        WriteLog("Warning: " + head + "Папка " + kitDir + " не удалена: она лежит вне папки дистрибутивов " + base);
        return true;
    }
    if (!T_File::FolderDelete(kitDir) || T_File::FolderExists(kitDir)) {
        WriteLog("Error: " + head + "Ошибка удаления папки " + kitDir);
        return false;
    }
    return true;
}

bool TFirebirdItem::IsArchaicFirebird() {
    if (FirebirdVersionValue(FirebirdVer) >= 2005007)
        return false;
    WriteLog("Firebird имеет устарешую версию " + FirebirdVer);
    return true;
}

bool TFirebirdItem::SystemFileArchaic(std::string& file, std::string& fileVersion) const {
    file = fbkit::SystemFolder() + file;
    fileVersion = fbkit::FileVersionText(file);
    if (fileVersion == FirebirdVer)
        return false;
    return FirebirdVersionValue(fileVersion) < FirebirdVersionValue(FirebirdVer);
}

bool TFirebirdItem::IsArchaicFBClient() {
    std::string file = fbkit::kClientLibrary, version;
    const bool old = SystemFileArchaic(file, version);
    if (old)
        WriteLog("Файл " + file + " имеет устарешую версию " + version +
                 " так как север имеет версию Firebird: " + FirebirdVer);
    return old;
}

bool TFirebirdItem::IsArchaicGDS32() {
    std::string file = fbkit::kGdsLibrary, version;
    return SystemFileArchaic(file, version);
}

int TFirebirdItem::FBNum() const {
    if (FirebirdVer.empty())
        return 0;
    return text::StrToInt(FirebirdVer.substr(0, 1));
}

std::string TFirebirdItem::FBClient(IMainThread* mainThread) const {
    return TFirebirdClient::FBClientFile(FirebirdVer, mainThread);
}
