/*
 * Builds paths to the product's Firebird client libraries, one per major version, and picks the
 * one for a version text. FBClientFile takes the major version from the text's first character,
 * keeps only 2 to 4, and returns ClientFile's path only when that file exists, logging otherwise.
 */
#include "converter/TFirebirdClient.h"

#include "converter/FirebirdKit.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/MachineRoot.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Convert.h"

std::string TFirebirdClient::ClientName(int ifFBNum) { return "firebird_" + std::to_string(ifFBNum) + "_client"; }

std::string TFirebirdClient::BaseDir() {
    return T_FileName::FolderSlejIns(platform::OnMachineDrive("/Tovan/Firebird/"));
}

std::string TFirebirdClient::ClientFile(int ifFBNum) {
    return T_FileName::FolderSlejIns(BaseDir() + ClientName(ifFBNum)) + fbkit::kClientLibrary;
}

std::string TFirebirdClient::FBClientFile(const std::string& cfFirebirdVer) {
    if (cfFirebirdVer.empty() || cfFirebirdVer == "Не устанавливать")
        return {};
    int major = 0;
    try {
        // Only the first character counts: "3.0.10" gives 3, while "10.0" gives 1, which the range
        // check below then rejects.
        major = text::StrToInt(cfFirebirdVer.substr(0, 1));
    } catch (const text::EConvertError&) {
        WriteLog("Error: TFirebirdClient.FBClientFile: Ошибка при формировании имени файла клиента Firebird");
        return {};
    }
    if (major < 2 || major > 4)
        return {};
    const std::string file = ClientFile(major);
    if (T_File::FileExists(file))
        return file;
    // Fetching a missing client from the download server is not built yet.
    WriteLog("Error: TFirebirdClient.FBClientFile: Ошибка установки клиента Firebird " + file);
    return {};
}
