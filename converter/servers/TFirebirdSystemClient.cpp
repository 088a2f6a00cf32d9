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

// The major version digit of a Firebird library's version text; 0 when none.
char MajorDigit(const std::string& file) {
    const std::string v = GetFileVersion(file);
    return v.size() > 4 ? v[4] : '\0';
}

} // namespace

bool TFirebird::SystFBClientInst(int ifFBNum, bool /*lfUpdate*/) {
    const std::string number = std::to_string(ifFBNum);
    if (!IsMsAdmin) {
        WriteLog(std::string("Warning: ") + kHead +
                 "Установка системного клиента Firebird требует прав администратора");
        return false;
    }
    const std::string client = TFirebirdClient::FBClientFile(number);
    if (client.empty()) {
        WriteLog(std::string("Warning: ") + kHead +
                 "Клиент Firebird для ТОВАН не установлен. Установка системного клиента Firebird не будет выполнена");
        return false;
    }
    const std::string source = T_FileName::ExtractFileFolder(client);
    const std::string target = fbkit::SystemFolder();
    if (target.empty()) {
        // Without the machine's SystemRoot the names would be relative ones.
        WriteLog(std::string("Error: ") + kHead + "Не задана системная папка (SystemRoot)");
        return false;
    }
    // Windows always has its system folder; a machine here may lack it.
    if (!T_File::FolderCreate(target)) {
        WriteLog(std::string("Error: ") + kHead + "Ошибка создания системной папки " + target);
        return false;
    }
    const std::string client2 = target + fbkit::kClientLibrary;
    const std::string gds = target + fbkit::kGdsLibrary;
    if (number.size() == 1 && MajorDigit(client2) == number[0] && MajorDigit(gds) == number[0]) {
        WriteLog(std::string("Info: ") + kHead + "Системный клиент Firebird " + number +
                 " уже установлен. Установка системного клиента Firebird не требуется");
        return true;
    }

    bool result = true;
    if (ifFBNum >= 2 && ifFBNum <= 4) {
        const std::string library = source + fbkit::kClientLibrary;
        const std::string messages = source + fbkit::kMessageFile;
        result = InstDll(library, client2, kFirebirdVersionOffset, kVersionParts, false) && result;
        result = InstDll(library, gds, kFirebirdVersionOffset, kVersionParts, false) && result;
        result = InstFirebirdMsg(messages, target + fbkit::kMessageFile, false) && result;
        // 2.5 also reads it from the Windows folder, which here is the system folder itself.
        const std::string windows = T_FileName::FolderSlejIns(T_WinInfo::GetSystemRoot());
        if (ifFBNum == 2 && windows != target)
            result = InstFirebirdMsg(messages, windows + fbkit::kMessageFile, false) && result;
        for (const std::string& runtime : fbkit::RuntimeLibraries(ifFBNum))
            result = InstDll(source + runtime, target + runtime, 0, kVersionParts, false) && result;
    } else {
        WriteLog(std::string("Error: ") + kHead + "Установка системного клиента для версии Firebird " + number +
                 " не предусмотрена. Требуется доработка процедуры.");
        result = false;
    }
    if (result)
        WriteLog(std::string("Info: ") + kHead + "Установка системного клиента для версии Firebird " + number +
                 " завершена успешно.");
    else
        WriteLog(std::string("Warning: ") + kHead + "Установка системного клиента для версии Firebird " + number +
                 " завершена с ошибкой.");
    return result;
}

namespace {

// A library whose version cannot be read: not one of ours, and different
// from every version.
constexpr long long kUnreadableVersion = -1;

// One file of the system client: equal by its value, else replaced and
// judged again. The log lines name the values by the texts shown. A target
// of unreadable version is replaced but kept aside.
template <class Value, class Shown>
bool InstallOne(const std::string& source, const std::string& target, bool moveAside, Value value, Shown shown) {
    if (!T_File::FileExists(source)) return true;
    const auto wanted = value(source);
    if (wanted == kUnreadableVersion) {
        WriteLog("Warning: TFirebird.InstDll: Не читается версия файла " + source + ", файл " + target +
                 " не обновляется");
        return false;
    }
    const auto present = value(target);
    if (present == wanted)
        return true;
    const std::string before = shown(target);
    if (fbkit::ReplaceInstalledFile(source, target, moveAside, present == kUnreadableVersion) &&
        value(target) == wanted) {
        WriteLog("Выполнено обновление файла: " + target + " на версию: " + shown(source));
        return true;
    }
    WriteLog("Ошибка обновления файла: " + target + " с версии: " + before + " на версию: " + shown(source));
    return false;
}

} // namespace

bool TFirebird::InstDll(const std::string& cfFileS, const std::string& cfFileT, int ifOffset, int ifSegCount,
                        bool /*lfX64*/) {
    return InstallOne(
        cfFileS, cfFileT, true,
        [&](const std::string& f) {
            try {
                return fbkit::LibraryVersionValue(f, ifOffset, ifSegCount);
            } catch (const text::EConvertError&) {
                return kUnreadableVersion;
            }
        },
        [](const std::string& f) { return GetFileVersion(f); });
}

bool TFirebird::InstFirebirdMsg(const std::string& cfFileS, const std::string& cfFileT, bool /*lfX64*/) {
    const auto cls = [](const std::string& f) { return fbkit::MessageFileClass(f); };
    return InstallOne(cfFileS, cfFileT, false, cls, [&](const std::string& f) { return std::to_string(cls(f)); });
}
