// The system client of TFirebird: the product client of a version copied
// into the system folder under both library names, with its message file,
// replacing only files whose version differs.
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_WinInfo.h"
#include "framework/text/Convert.h"

namespace {

constexpr const char* kHead = "TFirebird.SystFBClientInst: ";
// Firebird's version texts carry a four-character prefix ("WI-V", "LI-V").
constexpr int kFirebirdVersionOffset = 4;
constexpr int kVersionParts = 2;

// The major version digit of a Firebird library's version text; 0 when none
// or when the library itself is not there (a record left without it names
// nothing installed).
char MajorDigit(const std::string& file) {
    if (!T_File::FileExists(file))
        return '\0';
    const std::string v = GetFileVersion(file);
    return v.size() > 4 ? v[4] : '\0';
}

// A library whose version cannot be read: not one of ours, and different
// from every version.
constexpr long long kUnreadableVersion = -1;

// One file of the system client: equal by its value, else replaced and
// judged again. The log lines name the values by the texts shown. A target
// of unreadable version is replaced but kept aside.
template <class Value, class Shown>
bool InstallOne(const std::string& source, const std::string& target, fbkit::ReplaceChoices choices, Value value,
                Shown shown, std::string* reasons) {
    auto fail = [&](const std::string& text) {
        if (reasons != nullptr)
            *reasons += (reasons->empty() ? "" : "\r\n") + text;
        return false;
    };
    if (!T_File::FileExists(source)) return true;
    const auto wanted = value(source);
    if (wanted == kUnreadableVersion) {
        const std::string text = "Не читается версия файла " + source + ", файл " + target + " не обновляется";
        WriteLog("Warning: TFirebird.InstDll: " + text);
        return fail(text);
    }
    const auto present = value(target);
    if (present == wanted)
        return true;
    const std::string before = shown(target);
    std::string why;
    choices.keepOld = present == kUnreadableVersion;
    if (fbkit::ReplaceInstalledFile(source, target, choices, &why) &&
        value(target) == wanted) {
        WriteLog("Выполнено обновление файла: " + target + " на версию: " + shown(source));
        return true;
    }
    WriteLog("Ошибка обновления файла: " + target + " с версии: " + before + " на версию: " + shown(source));
    return fail("Не удалось установить файл " + target + (why.empty() ? "" : ": " + why));
}

bool InstallLibrary(const std::string& source, const std::string& target, int offset, int parts,
                    std::string* reasons) {
    return InstallOne(
        source, target, {.moveHeldAside = true},
        [&](const std::string& f) {
            try {
                return fbkit::LibraryVersionValue(f, offset, parts);
            } catch (const text::EConvertError&) {
                return kUnreadableVersion;
            }
        },
        [](const std::string& f) { return GetFileVersion(f); }, reasons);
}

bool InstallMessages(const std::string& source, const std::string& target, std::string* reasons) {
    const auto cls = [](const std::string& f) { return fbkit::MessageFileClass(f); };
    return InstallOne(source, target, {}, cls, [&](const std::string& f) { return std::to_string(cls(f)); },
                      reasons);
}
} // namespace

bool TFirebird::SystFBClientInst(int ifFBNum, bool /*lfUpdate*/) {
    const std::string number = std::to_string(ifFBNum);
    SystClientError.clear();
    // Each failure is logged and told in words for the window.
    auto fail = [&](const char* level, const std::string& text) {
        WriteLog(level + std::string(kHead) + text);
        SystClientError += (SystClientError.empty() ? "" : "\r\n") + text;
        return false;
    };
    if (!IsMsAdmin)
        return fail("Warning: ", "Установка системного клиента Firebird требует прав администратора");
    std::string why;
    const std::string client = TFirebirdClient::FBClientFile(number, why);
    if (client.empty()) {
        // The fetch has logged its reason; the window is told it too.
        fail("Warning: ", "Клиент Firebird для ТОВАН не установлен. Установка системного клиента Firebird не будет "
                          "выполнена");
        SystClientError += why.empty() ? "" : ": " + why;
        return false;
    }
    const std::string source = T_FileName::ExtractFileFolder(client);
    const std::string target = fbkit::SystemFolder();
    // Without the machine's SystemRoot the names would be relative ones.
    if (target.empty())
        return fail("Error: ", "Не задана системная папка (SystemRoot)");
    // Windows always has its system folder; a machine here may lack it.
    if (!T_File::FolderCreate(target))
        return fail("Error: ", "Ошибка создания системной папки " + target);
    const std::string client2 = target + fbkit::kClientLibrary;
    const std::string gds = target + fbkit::kGdsLibrary;
    // A replace cut short by a kill may have left a library aside and its
    // name empty: what is installed is judged once it is back.
    for (const std::string& file : {client2, gds, target + fbkit::kMessageFile})
        fbkit::SettleInterruptedReplace(file);
    if (number.size() == 1 && MajorDigit(client2) == number[0] && MajorDigit(gds) == number[0]) {
        WriteLog(std::string("Info: ") + kHead + "Системный клиент Firebird " + number +
                 " уже установлен. Установка системного клиента Firebird не требуется");
        return true;
    }
    if (ifFBNum < 2 || ifFBNum > 4)
        return fail("Error: ", "Установка системного клиента для версии Firebird " + number +
                                   " не предусмотрена. Требуется доработка процедуры.");

    // Every file is tried; the reasons of those that failed are told.
    std::string reasons;
    bool result = true;
    const std::string library = source + fbkit::kClientLibrary;
    const std::string messages = source + fbkit::kMessageFile;
    result = InstallLibrary(library, client2, kFirebirdVersionOffset, kVersionParts, &reasons) && result;
    result = InstallLibrary(library, gds, kFirebirdVersionOffset, kVersionParts, &reasons) && result;
    result = InstallMessages(messages, target + fbkit::kMessageFile, &reasons) && result;
    // 2.5 also reads it from the Windows folder, which here is the system folder itself.
    const std::string windows = T_FileName::FolderSlejIns(T_WinInfo::GetSystemRoot());
    if (ifFBNum == 2 && windows != target)
        result = InstallMessages(messages, windows + fbkit::kMessageFile, &reasons) && result;
    for (const std::string& runtime : fbkit::RuntimeLibraries(ifFBNum))
        result = InstallLibrary(source + runtime, target + runtime, 0, kVersionParts, &reasons) && result;
    if (result) {
        WriteLog(std::string("Info: ") + kHead + "Установка системного клиента для версии Firebird " + number +
                 " завершена успешно.");
        return true;
    }
    WriteLog(std::string("Warning: ") + kHead + "Установка системного клиента для версии Firebird " + number +
             " завершена с ошибкой.");
    SystClientError = reasons;
    return false;
}

bool TFirebird::InstDll(const std::string& cfFileS, const std::string& cfFileT, int ifOffset, int ifSegCount,
                        bool /*lfX64*/) {
    return InstallLibrary(cfFileS, cfFileT, ifOffset, ifSegCount, nullptr);
}

bool TFirebird::InstFirebirdMsg(const std::string& cfFileS, const std::string& cfFileT, bool /*lfX64*/) {
    return InstallMessages(cfFileS, cfFileT, nullptr);
}
