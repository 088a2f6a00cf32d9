// A server disabled because a conversion failed, and enabled again by the
// next one: the mark of ours in the service's key that tells such a server
// from one the administrator or another program disabled (TFirebirdItem.h).
#include "converter/servers/TFirebirdItem.h"

#include "framework/log/FuncsLog.h"
#include "framework/system/T_RegWin.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <exception>

namespace {

using T = TJclServiceStartType;

} // namespace

std::string TFirebirdItem::DisabledText(const std::string& displayName) {
    return "Служба " + text::OneLine(displayName) +
           " отключена. Включите ее в окне \"Настройка Firebird\" или в диспетчере служб: тип запуска "
           "\"Автоматически\" или \"Вручную\".";
}

std::string TFirebirdItem::FailedRunMarkKey() const {
    return T_Service::ServiceKey(ServiceName) + "\\" + kFailedRunMark;
}

bool TFirebirdItem::DisabledNow() const {
    const TServiceRec now = T_Service::ServiceByName(ServiceName);
    return now.Found() && now.StartType == T::sstDisabled;
}

std::optional<TJclServiceStartType> TFirebirdItem::FailedRunMark() const {
    try {
        const std::string key = FailedRunMarkKey();
        if (!T_RegWin::Exists(key))
            return std::nullopt;
        const int32_t value = T_RegWin::ValIntGet(key);
        // Only a start type that runs the service can be put back.
        if (value < 0 || value >= static_cast<int32_t>(T::sstDisabled))
            return std::nullopt;
        return static_cast<T>(value);
    } catch (const std::exception& e) {
        WriteLog("Error: TFirebirdItem.FailedRunMark: " + ServiceName + ": " + e.what());
        return std::nullopt;
    }
}

void TFirebirdItem::DisableAfterFailure() {
    const std::string head = "TFirebirdItem.DisableAfterFailure: ";
    const TServiceRec now = T_Service::ServiceByName(ServiceName);
    if (!now.Found()) {
        WriteLog("Error: " + head + "Служба " + ServiceName + " не найдена");
        return;
    }
    try {
        if (now.StartType != T::sstDisabled) {
            T_RegWin::ValIntSet(FailedRunMarkKey(), static_cast<int32_t>(now.StartType));
            WriteLog("Info: " + head + "Служба " + ServiceName +
                     " отключается после неудачной операции, ее тип запуска \"" +
                     T_Service::ServiceStartTypeToStr(now.StartType) + "\" сохранен в " + kFailedRunMark);
        }
    } catch (const std::exception& e) {
        // Without its mark the next conversion would take the server for one
        // disabled by hand: it is disabled all the same, and that is said.
        WriteLog("Error: " + head + "Ошибка записи " + kFailedRunMark + " службы " + ServiceName + ": " + e.what());
    }
    if (!ServiceStartTypeSet(T::sstDisabled))
        WriteLog("Error: " + head + "Не удалось отключить службу " + ServiceName);
}

bool TFirebirdItem::EnableAfterFailure(TJclServiceStartType rfStartType) {
    const std::string head = "TFirebirdItem.EnableAfterFailure: ";
    if (!ServiceStartTypeSet(rfStartType)) {
        MsgError = "Не удалось включить службу " + text::OneLine(Named());
        WriteLog("Error: " + head + MsgError);
        return false;
    }
    WriteLog("Info: " + head + "Служба " + ServiceName +
             ", отключенная после неудачной операции, включена: тип запуска \"" +
             T_Service::ServiceStartTypeToStr(rfStartType) + "\"");
    ForgetFailedRunMark();
    return true;
}

void TFirebirdItem::ForgetFailedRunMark() {
    try {
        const std::string key = FailedRunMarkKey();
        if (!T_RegWin::Exists(key))
            return;
        if (T_RegWin::Del(key) && !T_RegWin::Exists(key)) {
            WriteLog("Info: TFirebirdItem.ForgetFailedRunMark: Удалено значение " + std::string(kFailedRunMark) +
                     " службы " + ServiceName);
            return;
        }
    } catch (const std::exception& e) {
        WriteLog("Error: TFirebirdItem.ForgetFailedRunMark: " + ServiceName + ": " + e.what());
        return;
    }
    WriteLog("Error: TFirebirdItem.ForgetFailedRunMark: Не удалено значение " + std::string(kFailedRunMark) +
             " службы " + ServiceName);
}
