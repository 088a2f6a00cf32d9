/*
 * Holds one role's database and what is known about it: connection parameters, file and drive
 * sizes, system values read from the database, and the server item serving it. Connect picks a
 * client library from the role's server item or from the service found on the port. It then
 * connects through ConDB and turns a refusal into ConnectError. Refresh reloads in order: file
 * sizes, a reconnect, then LoadDBSysInf, LoadConnectedAppl and LoadServiceParam. ClearMain drops
 * Firebird, and LoadDBSysInf chooses it again by major version.
 */
#include "converter/role/TDBSysInfo.h"

#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirebirdConf.h"
#include "framework/db/TmpQuery.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/TcpListen.h"
#include "framework/steps/IMainThread.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

// Reads the database character set and the engine version string in one row; the version's first
// digit later chooses the server item.
constexpr const char* kSysInfoSql = "select  rdb$character_set_name as CharSet,  RDB$GET_CONTEXT ('SYSTEM', "
                                    "'ENGINE_VERSION') as ENGINE_VERSION from RDB$DATABASE ";

// The "drive" whose free space a file uses: its drive where names have one;
// here, where they do not, the nearest existing folder of the file.
std::string DriveOf(const std::string& file) {
    // Without a drive, the folder walks up to the nearest one that exists. "/srv/db/new/a.fdb"
    // with only "/srv" present gives "/srv", and a bare relative name gives ".".
    const std::string drive = T_FileName::ExtractDrive(file);
    if (!drive.empty())
        return drive;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec) && folder != folder.parent_path())
        folder = folder.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Someone listens on the local port (a server that is no service of ours).
bool Listened(const std::string& port) {
    int number = 0;
    try {
        number = std::stoi(fbconf::PortOrDefault(port));
    } catch (const std::exception&) {
        return false;
    }
    std::error_code ec;
    // The port counts as taken when listening on it is refused without an error; a failed query is
    // not taken as a listener.
    return !platform::CanListenTcp_sys("127.0.0.1", number, ec) && !ec;
}

// A refused connection in the program's words; the client's own text stays
// in the log (TConDB.Connect).
std::string ConnectFailureText(const EFbError& e, const std::string& port, const TFirebirdItem* server,
                               const std::string& file) {
    const std::string number = text::OneLine(fbconf::PortOrDefault(port));
    // The numbers are read in pairs, major then minor, the file's first: 12, 0, 13, 0 give "(ODS
    // 12.0)" and "(ODS 13.0)", and a missing pair is left out.
    if (e.HasCode(isc_wrong_ods)) {
        // Its numbers: the file's structure, then the one the server supports.
        const auto& n = e.Numbers();
        auto ods = [&](size_t at) {
            return n.size() >= at + 2 ? " (ODS " + std::to_string(n[at]) + "." + std::to_string(n[at + 1]) + ")"
                                      : std::string();
        };
        const std::string version = server != nullptr ? " " + text::OneLine(server->FirebirdVer) : std::string();
        return "Файл БД " + text::OneLine(file) + " создан другой версией Firebird" + ods(0) + ": сервер Firebird" +
               version + " на порту " + number + " открывает только БД своей версии" + ods(2) +
               ". Подключите БД к серверу той версии Firebird, в которой она создана";
    }
    // Any network-level status means nothing answered on the port; the service's current state
    // then decides between "not responding" and "not started".
    for (const ISC_STATUS code : {isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_conn_lost})
        if (e.HasCode(code))
            return "На порту " + number + " не работает сервер Firebird" +
                   (server == nullptr ? std::string()
                    : T_Service::ServiceByName(server->ServiceName).State == TJclServiceState::ssRunning
                        ? ": служба " + text::OneLine(server->Named()) + " не отвечает"
                        : ": служба " + text::OneLine(server->Named()) + " не запущена");
    return "Сервер Firebird на порту " + number + " не открыл БД " + text::OneLine(file) +
           " (подробности в журнале программы)";
}

} // namespace

TDBSysInfo::TDBSysInfo(const std::string& cfCaption, const std::string& cfHost, const std::string& cfPort,
                       const std::string& cfCharSet, const std::string& cfUserName, const std::string& cfPassword,
                       const std::string& cfFBVerNum, const std::string& cfDBFile, TFirebirdItem* rfFirebirdItem,
                       TFirebird* rfFirebirdList) {
    Init(cfCaption, cfHost, cfPort, cfCharSet, cfUserName, cfPassword, cfFBVerNum, cfDBFile, rfFirebirdItem,
         rfFirebirdList);
    // Clear runs after Init and empties CharSet and Firebird again. Until LoadDBSysInf picks a
    // server item, Connect therefore finds the service by port.
    ConDB = std::make_unique<TConDB>();
    Clear();
}

TDBSysInfo::~TDBSysInfo() {
    ClearItems();
    ConDB.reset();
}

int TDBSysInfo::FBNum() const {
    const std::string& version = IsConnected() ? FBVer : FBVerNum;
    // Only the first character is read: "4.0.2" gives 4, and an empty or non-digit text gives 0.
    // Once connected, the server's reported version wins over the one given.
    return !version.empty() && version[0] >= '0' && version[0] <= '9' ? version[0] - '0' : 0;
}

bool TDBSysInfo::FileExist() const { return !DBFile.empty() && T_File::FileExists(DBFile); }

bool TDBSysInfo::Init(const std::string& cfCaption, const std::string& cfHost, const std::string& cfPort,
                      const std::string& cfCharSet, const std::string& cfUserName, const std::string& cfPassword,
                      const std::string& cfFBVerNum, const std::string& cfDBFile, TFirebirdItem* rfFirebirdItem,
                      TFirebird* rfFirebirdList) {
    Caption = cfCaption;
    Host = cfHost;
    Port = cfPort;
    CharSet = cfCharSet;
    UserName = cfUserName;
    Password = cfPassword;
    FBVerNum = cfFBVerNum;
    DBFile = cfDBFile;
    Firebird = rfFirebirdItem;
    FirebirdList = rfFirebirdList;
    // Only the run flags, Dep_id and DB_GUID are reset here; Pref_id and the loaded sizes keep
    // their values.
    AllProcessDisconnect = AllServicesStop = AllServicesStart = Is_Centr = false;
    Dep_id = -1;
    DB_GUID.clear();
    return true;
}

void TDBSysInfo::Clear() {
    ClearMain();
    ClearItems();
}

void TDBSysInfo::ClearMain() {
    CharSet.clear();
    FBVer.clear();
    FileSize = DriveFreeSpace = kNotLoaded;
    OtherFiles.clear();
    Firebird = nullptr;
    IsErrorCritical = AllProcessDisconnect = AllServicesStop = AllServicesStart = false;
}

void TDBSysInfo::ClearItems() {
    Items.clear();
    ApplListError.clear();
}

bool TDBSysInfo::Connect() {
    ConnectError.clear();
    // A missing file returns False with ConnectError left empty. An already open connection is
    // reused without checking the library.
    if (!FileExist())
        return false;
    if (ConDB->IsConnected())
        return true;
    const std::string port = text::OneLine(fbconf::PortOrDefault(Port));
    auto refused = [&](const std::string& why) {
        ConnectError = why;
        WriteLog("Error: TDBSysInfo.Connect: " + why + ", нет подключения к БД " + RoleText());
        return false;
    };
    // The product's client of the server's major version, fetched when missing.
    // Only the thread of the windows is served while it waits for a fetch.
    IMainThread* pump = MainThread != nullptr && MainThread->IsMainThread() ? MainThread : nullptr;
    std::string library;
    // The server that is to open the file: the role's, or the service on the port.
    const TFirebirdItem* server = Firebird;
    // fresh lives for the whole call, so server, taken from it, is still there when
    // ConnectFailureText reads it.
    std::optional<TFirebird> fresh;
    if (Firebird != nullptr) {
        library = Firebird->FBClient(pump);
    } else {
        // Without a server on the port no library can be chosen, and none is missing.
        fresh.emplace();
        server = fresh->FindByPort(Port);
        if (server == nullptr)
            return refused(Listened(Port) ? "На порту " + port +
                                                " работает сервер, который не является службой Firebird этого "
                                                "компьютера: программа работает с БД только через службы Firebird"
                                          : "На порту " + port + " не работает сервер Firebird");
        library = fresh->FBClientByPort(Port, pump);
    }
    // "none" is treated like an empty name, and so is a path that does not exist.
    if (library.empty() || library == "none" || !T_File::FileExists(library)) {
        const std::string server = Firebird != nullptr ? "служба " + text::OneLine(Firebird->ServiceName) +
                                                             ", версия " + text::OneLine(Firebird->FirebirdVer)
                                                       : "порт " + port;
        ConnectError = "Нет клиентской библиотеки Firebird для подключения к БД (" + server + ")";
        WriteLog("Error: TDBSysInfo.Connect: Нет клиентской библиотеки Firebird для подключения к БД " + RoleText() +
                 " (" + server + ")");
        return false;
    }
    WriteLog("Подключение к БД Host=" + Host + " Port=" + Port + " CharSet=" + CharSet + " UserName=" + UserName +
             " Password=" + admin::kHiddenPassword + " DBFile=" + DBFile + " LibraryName=" + library);
    ConDB->Connect(Host, Port, CharSet, UserName, Password, DBFile, library);
    if (ConDB->IsConnected())
        return true;
    // A connect that failed without a Firebird status is taken as a client library that could not
    // be loaded.
    ConnectError = ConDB->LastFbError()
                       ? ConnectFailureText(*ConDB->LastFbError(), Port, server, DBFile)
                       : "Не удалось загрузить клиентскую библиотеку Firebird " + text::OneLine(library);
    WriteLog("Error: TDBSysInfo.Connect: " + ConnectError);
    return false;
}

bool TDBSysInfo::Disconnect() {
    // A connection to a file that is gone under this name stays open.
    if (!FileExist())
        return true;
    ConDB->Disconnect();
    // Success means ConDB no longer holds a database handle.
    return ConDB->DB() == nullptr;
}

// Always closes before opening, so every Refresh of an existing file works on a new connection.
bool TDBSysInfo::ReConnect() { return Disconnect() && Connect(); }

bool TDBSysInfo::IsConnected() const { return FileExist() && ConDB && ConDB->IsConnected(); }

bool TDBSysInfo::LoadFileInf() {
    bool result = true;
    const std::string drive = DriveOf(DBFile);
    std::error_code ec;
    // Free space is read on DriveOf's drive or folder, so a file whose folder does not exist yet
    // still gets a figure.
    const int64_t free = platform::FreeBytes(drive, ec);
    if (ec) {
        result = false;
        WriteLog("Warning: TDBSysInfo.LoadFileInf: Ошибка определения размера свободного места на диске : " + drive +
                 " - " + platform::OsErrorText(ec));
        // kReadFailed marks a value that could not be read. It is kept apart from kNotLoaded
        // (nothing loaded) and kNoFileName (no file named).
        DriveFreeSpace = kReadFailed;
    } else {
        DriveFreeSpace = free;
    }
    if (T_File::FileExists(DBFile)) {
        const auto size = std::filesystem::file_size(DBFile, ec);
        if (ec) {
            result = false;
            WriteLog("Warning: TDBSysInfo.LoadFileInf: Ошибка определения размера файла базы данных " + DBFile + ": " +
                     platform::OsErrorText(ec));
            FileSize = kReadFailed;
        } else {
            FileSize = static_cast<int64_t>(size);
        }
    } else {
        FileSize = kNotLoaded;
        WriteLog("Warning: TDBSysInfo.LoadFileInf: Файл базы данных " + DBFile + " не найден: ");
    }
    return result;
}

bool TDBSysInfo::LoadDBSysInf() {
    bool result = true;
    if (IsConnected()) {
        TpFIBTransaction* tr = ConDB->RdTr();
        // An error of this query reaches the caller.
        const auto dataSet = GiveMeResultSet_(kSysInfoSql, {}, tr);
        try {
            CharSet = dataSet->FieldByName("CharSet").toString();
            FBVer = dataSet->FieldByName("ENGINE_VERSION").toString();
        } catch (const std::exception& e) {
            WriteLog(std::string("Error: TDBSysInfo.LoadDBSysInf: Ошибка загрузки системных параметров БД: ") +
                     e.what());
            result = false;
        }
        // FBVerNum is copied from FBVer, so FBNum keeps the connected server's major version after
        // a disconnect.
        FBVerNum = FBVer;
        // A database without the department objects loads 0, False and empty.
        Dep_id = FastSQLValInt64("select DEP_ID from SP_CUR_DEP", {}, tr);
        // Only the low byte decides the flag, so 256 reads as False.
        Is_Centr = (FastSQLValInt64("select  is_centr from is_centr", {}, tr) & 0xFF) != 0;
        Pref_id = FastSQLValInt64("select gen_id(GEN_CUR_DEP_ID,0) from RDB$DATABASE", {}, tr);
        DB_GUID = FastSQLValStr("select VALUE_STR from option_values where TABLE_NAME='INFO' and OPTION_NAME=:p1",
                                {"GL_DB_GUID"}, tr);
        // Logged when it fails; what it tells is judged by the run.
        LoadOtherFiles();
    } else {
        CharSet.clear();
        FBVer.clear();
        OtherFiles.clear();
        WriteLog("Warning: TDBSysInfo.LoadDBSysInf: база не доступна");
    }
    // The server is chosen by major version, not by port.
    Firebird = FirebirdList != nullptr ? FirebirdList->FindByFBNum(FBNum()) : nullptr;
    return result;
}

bool TDBSysInfo::Refresh() {
    if (DBFile.empty()) {
        ClearMain();
        // Both sizes say no file was named; nothing else is loaded.
        DriveFreeSpace = FileSize = kNoFileName;
        return true;
    }
    bool result = LoadFileInf();
    const bool there = T_File::FileExists(DBFile);
    if (!there || !ReConnect()) {
        // A database out of reach keeps nothing of the one loaded before.
        CharSet.clear();
        FBVer.clear();
        OtherFiles.clear();
        // A missing file returns LoadFileInf's result, which is True when the free space was read.
        // A file that exists but could not be reconnected returns False.
        return there ? false : result;
    }
    // Each runs whatever the one before gave.
    result = LoadDBSysInf() && result;
    result = LoadConnectedAppl() && result;
    result = LoadServiceParam() && result;
    return result;
}

std::string TDBSysInfo::FirebirdDir() const {
    // Empty while no server item is set: after Clear, or when LoadDBSysInf found none.
    return Firebird != nullptr ? T_FileName::FolderSlejIns(Firebird->FirebirdDir) : std::string();
}

std::string TDBSysInfo::StatusToStr() const {
    if (IsConnected())
        return "Файл базы данных найден и подключен";
    if (FileExist())
        return "Найден файл базы данных, но не подключен";
    return "Нет файла базы данных";
}

std::string TDBSysInfo::RoleText() const { return "\"" + Caption + "\" " + text::OneLine(DBFile); }

void TDBSysInfo::Wait(std::chrono::milliseconds ms) const {
    // An injected Pause replaces the wait entirely and is not cut short by cancellation.
    if (Pause) {
        Pause(ms);
        return;
    }
    // A cancelled run does not sit out its pauses.
    constexpr std::chrono::milliseconds kSlice(100);
    const auto until = std::chrono::steady_clock::now() + ms;
    while (!Cancelled()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        // Sleeps in slices of at most 100 ms, so cancellation is noticed within about 100 ms; a
        // 250 ms wait sleeps 100, 100, then 50.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kSlice));
    }
}

bool TDBSysInfo::DBValidation() { return true; }
