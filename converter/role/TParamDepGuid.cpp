// The department identifier that the product's keeper service keeps in its
// settings file; the tool only logs it.
#include "converter/role/TParam.h"

#include "framework/log/FuncsMsg.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_File.h"
#include "framework/system/T_Service.h"
#include "framework/text/CaseFold.h"
#include "framework/text/TextUtils.h"

namespace {

// The settings file's name, joined to each folder path by plain concatenation.
constexpr const char* kSettingsFile = "TovanKeeper.ini";
constexpr const char* kKeeperService = "TovanKeeper";

// The value of key in [section] of an INI text; names ignore letter case.
std::string IniValue(const std::string& content, const std::string& section, const std::string& key) {
    // Set by each section header line, so key lines before the first header never match.
    bool inSection = false;
    for (const std::string& raw : text::SplitLines(content)) {
        const std::string line = text::Trim(raw);
        if (line.starts_with("[") && line.ends_with("]")) {
            // The header name between the brackets is trimmed and compared. A header of another
            // name ends the section, and a repeated [Main] header starts matching again.
            inSection = text::SameText(text::Trim(line.substr(1, line.size() - 2)), section);
            continue;
        }
        const auto eq = line.find('=');
        // Lines without '=' are skipped. Only the first '=' splits the line, so a value may
        // contain '='. The first matching key in the section wins: "LastGUID = x" gives "x".
        if (inSection && eq != std::string::npos && text::SameText(text::Trim(line.substr(0, eq)), key))
            return text::Trim(line.substr(eq + 1));
    }
    // A missing section or key gives the same empty result as an empty value.
    return {};
}

} // namespace

std::string TParam::GetDepGUID() {
    // The settings file is looked for first in the folder above the application path, then beside
    // the keeper service's program.
    const std::string up = T_FileName::ExtractParentFolder(cPathAppl());
    std::string file;
    if (T_File::FileExists(up + kSettingsFile)) {
        file = up + kSettingsFile;
    } else {
        WriteLogAsync("Search DepGUID, in up folder not found, trying to open service");
        const TServiceRec service = T_Service::ServiceByName(kKeeperService);
        if (service.Found()) {
            WriteLogAsync("Search DepGUID, service opened");
            const std::string folder = T_FileName::ExtractFileFolder(T_Service::ProgramOf(service.Proc));
            // If the program path does not resolve, the folder is empty and is not searched.
            if (!folder.empty() && T_File::FileExists(folder + kSettingsFile))
                file = folder + kSettingsFile;
        }
    }
    if (file.empty()) {
        WriteLogAsync(std::string("Search DepGUID, ") + kSettingsFile + " file not found");
        return {};
    }
    std::string bytes;
    std::error_code ec;
    platform::ReadFileBytes(file, bytes, ec); // unreadable: no identifier
    // The text is decoded by its byte-order mark, or by the system's ANSI code page without one,
    // and then [Main] LastGUID is read.
    const std::string guid = IniValue(text::DecodeWithBom(bytes, text::AnsiCodePage()), "Main", "LastGUID");
    WriteLogAsync("Search DepGUID (from file " + file + "), ini guid=" + guid);
    // Empty both when no file is found and when the key is absent.
    return guid;
}
