/*
 * Represents one listed Firebird service. Its executable, folder, version, instance and port are
 * derived from the service's command line, display name, the executable's file version and the
 * kit's configuration. It can be stopped, started, given another port or uninstalled through the
 * service manager. Each operation updates ServiceState, MsgError and StartRefused with its
 * outcome. Stop and start retry with pauses through Wait. SetPort and ServiceUninstall build on
 * ServiceStop and ServiceStart, so they depend on ServiceState being current. FirebirdVersionValue
 * turns version text into one comparable number for the archaic checks.
 */
#include "converter/servers/TFirebirdItem.h"

#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/ServiceStartLoop.h"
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
    // Searches again from the start after each erase, so pieces that come together after a removal
    // are removed too.
    for (auto i = s.find(what); i != std::string::npos; i = s.find(what))
        s.erase(i, what.size());
    return s;
}

// The folder lies strictly below base (both normalised, with trailing delimiter).
bool StrictlyBelow(const std::string& folder, const std::string& base) {
    const std::string f = T_FileName::FolderSlejIns(T_FileName::Norm(folder));
    const std::string b = T_FileName::FolderSlejIns(T_FileName::Norm(base));
    // b.size() > 1 keeps a base of only the root delimiter from matching everything, and f longer
    // than b excludes the base itself. Example: base "/x/kits/" with folder "/x/kits/fb3" passes,
    // while "/x/kits" and "/x/kitsold/" do not.
    return b.size() > 1 && f.size() > b.size() && f.compare(0, b.size(), b) == 0;
}

} // namespace

// Packs the first three dotted parts into one number, three decimal places each. A part counts
// only when a dot follows it; otherwise it is 0. Example: "2.5.7.27050" gives 2, 5 and 7, so
// 2005007; "3.0.11.33637" gives 3000011; an empty text gives 0.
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
    // A set Pause hook replaces the real sleep for every retry pause of stop and start.
    if (Pause)
        Pause(ms);
    else
        std::this_thread::sleep_for(ms);
}

std::string TFirebirdItem::Executable() const {
    size_t cut = std::string::npos;
    bool quoted = false;
    // Cuts the command line before the first "-s" that lies outside quotes and stands at the start
    // or after a blank; the part before it is trimmed and passed to QuoteDel. Example:
    // "\"C:\FB\bin\fbserver.exe\" -s V3vok" is cut before "-s V3vok".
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
    // FirebirdDir must be set first, because ConfFile looks for the configuration in it.
    FirebirdDir = RemoveAll(T_FileName::ExtractFileFolder(Executable()), "\"");
    FirebirdInstance = text::Trim(RemoveAll(DisplayName, fbkit::kDisplayPrefix));
    const std::string exe = Executable();
    FirebirdVer = TFirebird::FBClientVers(exe);
    const std::string conf = ConfFile();
    std::string bytes;
    std::error_code ec;
    // A missing or unreadable configuration, or one naming no port, leaves FirebirdPort as it was.
    if (!conf.empty() && platform::ReadFileBytes(conf, bytes, ec)) {
        const std::string port = fbconf::ReadPort(bytes);
        if (!port.empty())
            FirebirdPort = port;
    }
}

std::string TFirebirdItem::ConfFile() const { return fbkit::KitConfFile(FirebirdDir); }

bool TFirebirdItem::StopAttempts() {
    const std::string head = "Info: TFirebirdItem.ServiceStop: Остановка службы " + ServiceName;
    WriteLog(head);
    bool done = false;
    // Up to twelve attempts, numbered -1 to 10, and only attempts 1 and up are numbered in the
    // log. The pause after attempt a is AttemptPause(a + 2): 100 ms after the first two and 10 s
    // after later ones, with none after the last.
    for (int attempt = -1; attempt <= 10; ++attempt) {
        if (attempt > 0)
            WriteLog(head + " попытка " + std::to_string(attempt));
        const TServiceRec rec = T_Service::ServiceStop(ServiceName, 0, false, PollSeconds);
        // Each try's state is kept, so the item shows the manager's last answer even when stopping
        // fails.
        ServiceState = rec.State;
        if (!rec.Error.empty()) {
            MsgError = rec.Error;
            WriteLog("Error: TFirebirdItem.ServiceStop: " + ServiceName + "\r\n" + MsgError);
            if (rec.ErrorCode == platform::kErrorServiceCannotAcceptCtrl)
                WriteLog("Warning: TFirebirdItem.ServiceStop: Ждем завершения предыдущей команды.");
            if (rec.ErrorCode == platform::kErrorAccessDenied)
                WriteLog("Error: TFirebirdItem.ServiceStop: Отказано в доступе при остановке службы " + ServiceName +
                         " процесса " + FileName);
        }
        // A refusal that no waiting changes (a service gone, no right) ends the attempts at once.
        if (T_Service::Refusal(rec) == TServiceRefusal::srForGood)
            break;
        if (ServiceState == S::ssStopped) {
            done = true;
            break;
        }
        if (attempt < 10)
            Wait(AttemptPause(attempt + 2));
    }
    if (done)
        WriteLog("Info: TFirebirdItem.ServiceStop: Остановлена служба: " + ServiceName);
    else
        WriteLog("Error: TFirebirdItem.ServiceStop: Ошибка при остановке службы " + ServiceName + " процесса " +
                 FileName);
    return done;
}

// Attempts 1 and 2 are followed by 100 ms and any later one by 10 s; the start loop uses the same
// rule as its pause.
std::chrono::milliseconds TFirebirdItem::AttemptPause(int attempt) { return attempt <= 2 ? 100ms : 10000ms; }

bool TFirebirdItem::StartAttempts() {
    const std::string head = "Info: TFirebirdItem.ServiceStart: Запуск службы " + ServiceName;
    servicestart::Options options;
    options.attempts = kAttempts;
    options.pollSeconds = PollSeconds;
    options.pauseAfter = AttemptPause;
    options.pause = [this](std::chrono::milliseconds ms) { Wait(ms); };
    options.logHead = "TFirebirdItem.ServiceStart";
    // The first attempt is announced, the third and later are numbered from 1.
    options.attemptLine = [&head](int attempt) {
        return attempt == 1 ? head : attempt == 2 ? std::string() : head + " попытка " + std::to_string(attempt - 2);
    };
    options.shown = Named();
    options.program = Executable();
    options.disabledText = DisabledText(Named());
    const servicestart::Result result = servicestart::StartUntilRunning(ServiceName, options);
    ServiceState = result.rec.State;
    // The reason, in words, of a start refused for good for the summary and
    // the windows; otherwise the manager's last refusal, if any.
    StartRefused = result.Refused();
    // MsgError takes the loop's explanation when the start was refused for good, or failed with no
    // manager error; otherwise it takes the manager's error. A clean start leaves MsgError as it
    // was.
    if (StartRefused || (result.rec.Error.empty() && !result.Running()))
        MsgError = result.why;
    else if (!result.rec.Error.empty())
        MsgError = result.rec.Error;
    if (result.Running())
        WriteLog("Info: TFirebirdItem.ServiceStart: Запущена служба: " + ServiceName);
    else
        WriteLog("Error: TFirebirdItem.ServiceStart: Ошибка при запуске службы " + ServiceName + " процесса " +
                 FileName);
    return result.Running();
}

std::string TFirebirdItem::Named() const { return DisplayName.empty() ? ServiceName : DisplayName; }

bool TFirebirdItem::ServiceStop() {
    // An item already shown as stopped is not asked again; ServiceNeedOn is set before the stop
    // attempts whatever their outcome.
    if (ServiceState == S::ssStopped)
        return true;
    ServiceNeedOn = true;
    return StopAttempts();
}

bool TFirebirdItem::ServiceStart() {
    // Reset even when the item already runs, so a refusal never carries over from an earlier
    // start.
    StartRefused = false;
    if (ServiceState == S::ssRunning)
        return true;
    return StartAttempts();
}

bool TFirebirdItem::ServiceStartTypeSet(TJclServiceStartType rfStartType) {
    // The item's start type changes only after the manager has accepted the new one.
    if (!T_Service::ServiceStartTypeSet(ServiceName, rfStartType))
        return false;
    // The item tells what it has now, as after a stop or a start.
    ServiceStartType = rfStartType;
    return true;
}

bool TFirebirdItem::SetPort(const std::string& cfPort) {
    const std::string head = "TFirebirdItem.SetPort: ";
    std::string port;
    // An invalid port stops nothing and changes nothing. A port equal to the current one after
    // normalisation returns true without touching the service or the file.
    if (!fbconf::NormalPort(cfPort, port)) {
        MsgError = "Некорректный номер порта: \"" + cfPort + "\". Допустимы номера от 1 до 65535.";
        WriteLog("Error: " + head + MsgError);
        return false;
    }
    if (FirebirdPort == port)
        return true;
    WriteLog("Info: " + head + "Переключение с порта " + fbconf::PortOrDefault(FirebirdPort) +
             " на порт " + port);
    // The state before stopping decides the restart: a server that was not running stays stopped
    // after the change.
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
        // OnDisk counts as written. NotFlushed still moves FirebirdPort but makes the result
        // false. No keeps the old port and reports the write error.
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
    // The restart is tried even when the file was not written, so a running server is not left
    // stopped. The result is true only with the file on disk and the server back in its earlier
    // running state.
    const bool restarted = before != S::ssRunning || ServiceStart();
    return written && restarted;
}

bool TFirebirdItem::ServiceUninstall() {
    const std::string head = "TFirebirdItem.ServiceUninstall: ";
    WriteLog("Info: " + head + "Деинсталляция службы Firebird " + ServiceName + " процесса " + FileName);
    // Only an instance whose name contains VOK in any ASCII case and that fbkit::ValidInstanceName
    // accepts may be removed, such as V3vok.
    const bool ours = text::UpperAscii(FirebirdInstance).find("VOK") != std::string::npos;
    if (!ours || !fbkit::ValidInstanceName(FirebirdInstance)) {
        WriteLog("Error: " + head + "Деинсталляция службы Firebird " + ServiceName +
                 " запрещена. Разрешено деинсталлировать только службы устыновленные из дистрибутива ТОВАН.");
        return false;
    }
    // The snapshot may be old: the manager's state decides whether to stop.
    const TServiceRec now = T_Service::ServiceByName(ServiceName);
    if (now.Found())
        ServiceState = now.State;
    if (now.Found() && now.State != S::ssStopped && !ServiceStop()) {
        WriteLog("Error: " + head + "Служба " + ServiceName + " не остановлена, деинсталляция отменена.");
        return false;
    }

    CmdScript script;
    script.Add(CmdCommand({FirebirdDir + fbkit::Program("instsvc"), "remove", "-name", FirebirdInstance}));
    CmdRun run = T_Cmd::RunCmd(script, T_Cmd::DefaultFile(), true);
    // Removal is judged by whether the manager still lists the service, not by the script's run;
    // while the service is listed the folder stays.
    if (T_Service::ServiceByName(ServiceName).Found()) {
        WriteLog("Error: " + head + "Служба " + ServiceName + " не удалена (" + FirebirdDir +
                 fbkit::Program("instsvc") + " remove), папка сервера не удаляется.");
        return false;
    }

    // The kit's folder: the one holding firebird.conf (2.5 kits keep the server in bin/).
    const std::string conf = ConfFile();
    const std::string kitDir = conf.empty() ? FirebirdDir : T_FileName::ExtractFileFolder(conf);
    const std::string base = fbkit::BaseDir();
    // Only a folder strictly inside fbkit::BaseDir() is deleted; one outside it is left, and the
    // uninstall still counts as done.
    if (!StrictlyBelow(kitDir, base)) {
        WriteLog("Warning: " + head + "Папка " + kitDir + " не удалена: она лежит вне папки дистрибутивов " + base);
        return true;
    }
    // A delete that reports success but leaves the folder in place counts as a failure.
    if (!T_File::FolderDelete(kitDir) || T_File::FolderExists(kitDir)) {
        WriteLog("Error: " + head + "Ошибка удаления папки " + kitDir);
        return false;
    }
    return true;
}

bool TFirebirdItem::IsArchaicFirebird() {
    // 2005007 is FirebirdVersionValue of 2.5.7, and anything below it is archaic; an empty version
    // gives 0 and so counts as archaic.
    if (FirebirdVersionValue(FirebirdVer) >= 2005007)
        return false;
    WriteLog("Firebird имеет устарешую версию " + FirebirdVer);
    return true;
}

bool TFirebirdItem::SystemFileArchaic(std::string& file, std::string& fileVersion) const {
    // file goes in as a bare name and comes out as the full path in the system folder, for the
    // caller's log. Equal version texts are never old; otherwise the system file is old when its
    // value is below the server's.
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
    // Only the first character counts, so "3.0.11.33637" gives 3, and an empty version gives 0.
    return text::StrToInt(FirebirdVer.substr(0, 1));
}

std::string TFirebirdItem::FBClient(IMainThread* mainThread) const {
    // The product client is chosen, and fetched if missing, by this server's version text;
    // versions outside 2 to 4 give an empty result.
    return TFirebirdClient::FBClientFile(FirebirdVer, mainThread);
}
