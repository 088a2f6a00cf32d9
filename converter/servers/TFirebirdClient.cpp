/*
 * Finds the product's Firebird client library for a major version under the base folder,
 * downloading it when it is absent, and reads a connected database's engine version. FBClientFile
 * turns the version text into a major number and settles any folder swap left by an interrupted
 * fetch. It returns the library path, calling Fetch only when the file is not there. Fetch unpacks
 * the kit through fbkit::FetchFolder and judges success by whether the library file now exists.
 */
#include "converter/servers/TFirebirdClient.h"

#include "converter/servers/FirebirdFetch.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "framework/db/TmpQuery.h"
#include "framework/http/FolderDownload.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/MachineRoot.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Convert.h"

#include <stdexcept>

namespace {

constexpr const char* kHead = "TFirebirdClient.FBClientFile: ";
// One further attempt after a failed first one.
constexpr int kFetchRepeat = 1;
constexpr const char* kEngineVersionSql =
    "select RDB$GET_CONTEXT ('SYSTEM', 'ENGINE_VERSION') as ENGINE_VERSION from RDB$DATABASE ";

} // namespace

std::string TFirebirdClient::ClientName(int ifFBNum) {
    return "firebird_" + std::to_string(ifFBNum) + "_client";
}

std::string TFirebirdClient::BaseDir() {
    return T_FileName::FolderSlejIns(platform::OnMachineDrive("/Tovan/Firebird/"));
}

std::string TFirebirdClient::ClientFile(int ifFBNum) {
    return T_FileName::FolderSlejIns(BaseDir() + ClientName(ifFBNum)) + fbkit::kClientLibrary;
}

std::string TFirebirdClient::ArchiveFile(int ifFBNum) {
    return BaseDir() + fbkit::KitArchiveName(ClientName(ifFBNum));
}

std::string TFirebirdClient::FBClientFile(const std::string& cfFirebirdVer, IMainThread* mainThread) {
    std::string error;
    return FBClientFile(cfFirebirdVer, error, mainThread);
}

std::string TFirebirdClient::FBClientFile(const std::string& cfFirebirdVer, std::string& cfError,
                                          IMainThread* mainThread) {
    cfError.clear();
    if (cfFirebirdVer.empty() || cfFirebirdVer == "Не устанавливать") return {};
    const std::string failed = "Ошибка при формировании имени файла клиента Firebird";
    try {
        // Only the first character is read: "3.0.11.33637" gives 3, so ClientFile(3) is
        // "<drive>/Tovan/Firebird/firebird_3_client/" followed by the client library's name.
        const int major = text::StrToInt(cfFirebirdVer.substr(0, 1));
        if (major < 2 || major > 4) return {};
        const std::string file = ClientFile(major);
        SettleFolderSwap(BaseDir(), ClientName(major)); // a client set aside by a fetch cut short counts
        return T_File::FileExists(file) ? file : Fetch(major, mainThread, cfError);
    } catch (const text::EConvertError&) {
        WriteLog(std::string("Error: ") + kHead + failed);
        cfError = failed;
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: ") + kHead + failed + ": " + e.what());
        cfError = failed + ": " + e.what();
    }
    return {};
}

std::string TFirebirdClient::Fetch(int ifFBNum, IMainThread* mainThread, std::string& error) {
    const std::string base = BaseDir();
    const std::string file = ClientFile(ifFBNum);
    WriteLog(std::string("Info: ") + kHead + "Загрузка " + ArchiveFile(ifFBNum));
    // The base folder must exist before the kit is unpacked into it; the runtime_error reaches
    // FBClientFile's catch and becomes cfError.
    if (!T_File::FolderCreate(base)) throw std::runtime_error("не удалось создать папку " + base);
    const std::string res =
        fbkit::FetchFolder(ClientName(ifFBNum), fbkit::kClientLibrary, base, ArchiveFile(ifFBNum), kFetchRepeat,
                           mainThread);
    // Success is judged by the library file, not by res: res's text, when there is any, is logged
    // and put before the failure line in error.
    if (!T_File::FileExists(file)) {
        if (!res.empty()) WriteLog(std::string("Error: ") + kHead + res);
        const std::string failed = "Ошибка установки клиента Firebird " + file;
        WriteLog(std::string("Error: ") + kHead + failed);
        error = res.empty() ? failed : res + "\r\n" + failed;
        return {};
    }
    // The 2.5 client's message file is kept in the base folder as well.
    if (ifFBNum == 2)
        fbkit::CopyOver(T_FileName::ExtractFileFolder(file) + fbkit::kMessageFile, base + fbkit::kMessageFile);
    WriteLog(std::string("Info: ") + kHead + "Установлен клиент Firebird " + file);
    return file;
}

std::string TFirebirdClient::QueryEngineVersion(TpFIBTransaction* ARdTr) {
    return GiveMeResultSet_(kEngineVersionSql, {}, ARdTr)->FieldByName("ENGINE_VERSION").toString();
}

std::string TFirebirdClient::GetFirebirdVer(TpFIBTransaction* ARdTr) {
    try {
        // Any std::exception from the query, which QueryEngineVersion lets through, is logged and
        // turned into an empty result.
        return QueryEngineVersion(ARdTr);
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: TFirebirdClient.GetFirebirdVer: Ошибка считывания версии Firebird из системных "
                             "параметров БД: ") +
                 e.what());
    }
    return {};
}
