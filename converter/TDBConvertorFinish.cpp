// Step 5 (the backup piped into the restore), step 7 (putting the right
// database in place) and the summary of a run. Not built yet: both steps
// fail without touching a file, so a run never reports success.
#include "converter/TDBConvertor.h"
#include "framework/log/FuncsLog.h"

namespace {
const char* const kNotBuilt = " не поддерживается этой версией программы";
}

bool TDBConvertor::MakeBackup() {
    cMsg = std::string("Создание новой БД через gbak") + kNotBuilt;
    WriteLog("Error: TDBConvertor.MakeBackup: " + cMsg);
    return false;
}

bool TDBConvertor::DBWorkRevert() {
    const std::string text = std::string("Восстановление БД \"Исходная\"") + kNotBuilt;
    WriteLog("Error: TDBConvertor.DBWorkRevert: " + text);
    cError += "\r\n" + text;
    return false;
}

std::string TDBConvertor::SummaryToStr() {
    const bool ok = iStatus_id == kFinished && !lError;
    return "\r\n" + GetcOperName() + (ok ? " успешно завершена" : " завершена с ошибкой") + cError;
}

bool TDBConvertor::SendReport() { return true; }
