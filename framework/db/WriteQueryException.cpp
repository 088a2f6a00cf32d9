/*
 * Writes a report of a failed query as one MST_EXCEPTIONS row through the global update
 * transaction: program, version, time, error code and message, SQL text, each parameter with its
 * type, and the call stack. A log line carries a random id tying it to that row. Errors with a
 * blank message are skipped, and a failed insert is only logged.
 */
#include "framework/db/TmpQuery.h"

#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/platform/Process.h"
#include "framework/text/DateTime.h"
#include "framework/text/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

const char* const kCrLf = "\r\n";

// Gives ids from TovanQuery100 to TovanQuery998, drawn from one engine per thread; being random,
// they can repeat.
std::string QueryId() {
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> number(100, 998);
    return "TovanQuery" + std::to_string(number(engine));
}

// A heading: CRLF, the name and a colon, CRLF, then a line of 21 dashes unless last.
std::string Section(const std::string& name, bool last = false) {
    return std::string(kCrLf) + name + ":" + kCrLf + (last ? "" : std::string(21, '-') + kCrLf);
}

std::string FormatFloat2(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string s = buffer;
    // %.2f rounds to two places, so 3.14159 becomes "3,14".
    std::replace(s.begin(), s.end(), '.', ','); // the program's decimal separator
    return s;
}

std::string ParamText(const text::Variant& value) {
    using Kind = text::Variant::Kind;
    // Each tag is padded to seven letters inside the brackets, so the values line up.
    switch (value.kind()) {
    case Kind::Empty:
        return "[Empty  ]:Empty";
    case Kind::Null:
        return "[Null   ]:Null";
    case Kind::Int:
        return "[Integer]:" + value.toString();
    case Kind::Double:
        return "[Float  ]:" + FormatFloat2(value.toDouble());
    case Kind::DateTime:
        return "[Date   ]:" + text::FormatDateTime("dd.mm.yyyy hh:nn:ss", value.toDateTime());
    case Kind::String:
        return "[String ]:" + value.toString();
    case Kind::Bool:
        return std::string("[Boolean]:") + (value.toBool() ? "True" : "False");
    }
    return "[Unknown]:Null";
}

std::string RecordText(const std::string& id, const TpFIBQuery& query, const EFbError& e) {
    std::string out = "Error " + id + kCrLf;
    out += Section("Приложение");
    out += "1.1 Проект:" + platform::ProcessCommandLine() + kCrLf;
    out += "1.2 Версия:" + GetFileVersion() + kCrLf;
    out += "1.3 Время :" + text::FormatDateTime("dd.mm.yyyy hh:nn:ss", text::Now()) + kCrLf;
    out += Section("Исключение");
    out += "Код :" + std::to_string(e.ErrorCode()) + kCrLf + e.FbMessage() + kCrLf;
    if (!query.SQL.empty()) {
        out += Section("Запрос");
        out += query.SQL + kCrLf;
    }
    out += Section("Параметры");
    // Names are padded to the longest: with ID and NAME the lines read ":ID   [Integer]:5" and
    // ":NAME [String ]:x".
    size_t width = 0;
    for (int i = 0; i < query.ParamCount(); ++i)
        width = std::max(width, query.ParamName(i).size());
    for (int i = 0; i < query.ParamCount(); ++i) {
        std::string name = query.ParamName(i);
        name.resize(width, ' ');
        out += ":" + name + " " + ParamText(query.Param(i)) + kCrLf;
    }
    out += Section("Информация стека вызова", true);
    out += GetExceptionCallStackText(e) + kCrLf;
    return out;
}

} // namespace

void WriteQueryException(const TpFIBQuery& Query, const EFbError& E) {
    if (text::Trim(E.FbMessage()).empty()) return;
    const std::string id = QueryId();
    WriteLog("(!) Ошибка в работе запроса. Запись в исключениях Meta \"" + id + "\"");
    TpFIBTransaction* record = DefaultUpdTr.load();
    // Without an update transaction nothing is written, though the log line already names the id.
    if (record == nullptr) return;
    try {
        TVariantList values;
        const text::DateTime now = text::Now();
        // DT gets the whole days and TM the fraction of a day: 45000.75 becomes 45000 and 0.75,
        // which is 18:00.
        values.Add(text::DateTime{std::floor(now.days)});
        values.Add(text::DateTime{now.days - std::floor(now.days)});
        values.Add(RecordText(id, Query, E));
        InsertRecord("MST_EXCEPTIONS", {"DT", "TM", "BODY"}, values, record);
        CommitTransaction(record);
    } catch (const std::exception& failure) {
        // The statement's own error is what the caller raises; this one is only logged.
        WriteLog(std::string("Warning: WriteQueryException: ") + failure.what());
    }
}
