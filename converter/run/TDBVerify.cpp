/*
 * Checks a converted database against its source by counting the user objects of each kind in both
 * and comparing the counts. DBVerify runs the connection steps for both roles, then one DoStep per
 * kind. Each kind's step calls CompareCount, which reads both counts through ReadCount into
 * iDbMainCount and iDBFixCount. On a mismatch it sets lError and appends DifferenceText to cError.
 * CompareDBStr and VerifyResultToStr only read those stored counts and flags, so they are
 * meaningful only after DBVerify has run.
 */
#include "converter/run/TDBVerify.h"

#include "converter/role/TParam.h"
#include "framework/db/TmpQuery.h"
#include "framework/log/FuncsLog.h"
#include "framework/text/Escape.h"

#include <exception>
#include <stdexcept>

namespace {

const char* const kProcName = "TDBVerify.DBVerify";

// The kinds that the report texts list: all but the tables.
constexpr TDBVerify::Kind kReported[] = {TDBVerify::Domains,    TDBVerify::Views,     TDBVerify::Procedures,
                                         TDBVerify::Triggers,   TDBVerify::Generators, TDBVerify::Exceptins,
                                         TDBVerify::UDFs,       TDBVerify::Roles,     TDBVerify::Indices};

} // namespace

// Rows are looked up by casting a Kind to an index, so their order must follow the Kind enum. Each
// row holds the step caption, the kind's name for the log, the noun, the query, an optional :p1
// value (or nullptr) and the ending used by DifferenceText. The table is built once, as a
// function-local static.
const std::array<TDBVerify::TCountRow, TDBVerify::kKinds>& TDBVerify::Rows() {
    // The queries keep their trailing blanks; DBA_LOG's table, triggers and
    // indices and GEN_DBA_LOG_ID are the application's log and do not count.
    static const std::array<TCountRow, kKinds> rows{{
        {"Сравнение количества доменов", "Domains", "доменов",
         "select count(*) as cnt from RDB$FIELDS t where (t.RDB$SYSTEM_FLAG=0) and (t.RDB$FIELD_NAME not containing "
         "'RDB$') ",
         nullptr, " доменов"},
        {"Сравнение количества таблиц", "Tables", "таблиц",
         "select count(*) as cnt from RDB$RELATIONS t where t.RDB$SYSTEM_FLAG=0 and t.RDB$RELATION_NAME<>:p1", "DBA_LOG",
         " таблиц"},
        {"Сравнение количества представлений", "Views", "представлений",
         "select count(*) as cnt from RDB$VIEW_RELATIONS t ", nullptr, " представлений"},
        {"Сравнение количества процедур", "Procedures", "процедур",
         "select count(*) as cnt from RDB$PROCEDURES p where p.RDB$SYSTEM_FLAG=0 ", nullptr, " процедур"},
        {"Сравнение количества триггеров", "Triggers", "триггеров",
         // Database-level triggers have no table: they count on both sides.
         "select count(*) as cnt from RDB$TRIGGERS t where t.RDB$SYSTEM_FLAG=0 and "
         "(t.RDB$RELATION_NAME is null or t.RDB$RELATION_NAME<>:p1)",
         "DBA_LOG", " триггеров\r\n"},
        {"Сравнение количества генераторов", "Generators", "генераторов",
         "select count(*) as cnt from RDB$GENERATORS t where t.RDB$SYSTEM_FLAG=0 and t.RDB$GENERATOR_NAME<>:p1",
         "GEN_DBA_LOG_ID", " генераторов\r\n"},
        {"Сравнение количества исключений", "Exceptins", "исключений",
         "select count(*) as cnt from RDB$EXCEPTIONS t where t.RDB$SYSTEM_FLAG=0 ", nullptr, " исключений\r\n"},
        {"Сравнение количества UDF", "UDFs", "UDF", "select count(*) as cnt from RDB$FUNCTIONS t where t.RDB$SYSTEM_FLAG=0 ",
         nullptr, " UDF\r\n"},
        {"Сравнение количества ролей", "Roles", "ролей",
         "select count(*) as cnt from RDB$ROLES t where t.RDB$SYSTEM_FLAG=0 ", nullptr, " ролей\r\n"},
        {"Сравнение количества индексов", "Indices", "индексов",
         "select count(*) as cnt from RDB$INDICES t where t.RDB$SYSTEM_FLAG=0 and t.RDB$RELATION_NAME<>:p1", "DBA_LOG",
         " индексов\r\n"},
    }};
    return rows;
}

// A null role falls back to the parameter's external or "fix" database, so a caller may pass only
// the one it overrides.
TDBVerify::TDBVerify(ILoadingFrameOwner* rfForm, TShowLog ffShowLog, IMainThread* mainThread, TDBSysInfo* rfDBMain,
                     TDBSysInfo* rfDBFix)
    : TLoadFormClass(rfForm, std::move(ffShowLog), mainThread),
      rDBMain(rfDBMain != nullptr ? rfDBMain : rcParam->rDBExt.get()),
      rDBFix(rfDBFix != nullptr ? rfDBFix : rcParam->rDBFix.get()) {
    lIsReady = false;
}

TDBVerify::~TDBVerify() { JoinWorker(); }

void TDBVerify::DBVerify() {
    // No sequence of its own: the step numbers go on from the object's counter.
    for (TDBSysInfo* role : {rDBMain, rDBFix})
        DoStep("Подключениe к БД \"" + role->Caption + "\"", kProcName, [role] { return role->Refresh(); }, false,
               true, false);
    // If a connection step left lError set, no counts are read and the arrays keep whatever they
    // held before.
    if (!lError)
        for (int k = 0; k < kKinds; ++k)
            DoStep(Rows()[static_cast<size_t>(k)].caption, kProcName,
                   [this, k] { return CompareCount(static_cast<Kind>(k)); }, true, true, false);
    // IsDone is set even when the comparisons were skipped, so VerifyResultToStr reports on
    // whatever counts and cError there are rather than saying no check ran.
    IsDone = true;
}

int TDBVerify::ReadCount(TDBSysInfo& role, const TCountRow& row) {
    // Throwing rather than returning zero lets CompareCount log this side as failed and still read
    // the other side.
    if (role.ConDB == nullptr || role.ConDB->RdTr() == nullptr)
        throw std::runtime_error("нет подключения к БД " + text::OneLine(role.DBFile));
    std::vector<text::Variant> params;
    // Only the rows that exclude the application's log objects bind :p1; for example, Tables binds
    // "DBA_LOG".
    if (row.param != nullptr)
        params.emplace_back(std::string(row.param));
    const auto data = GiveMeResultSet_(row.query, params, role.ConDB->RdTr());
    // The 64-bit count is narrowed to int.
    return static_cast<int>(FieldAsInt64(data->FieldByName("cnt")));
}

bool TDBVerify::CompareCount(Kind kind) {
    const TCountRow& row = Rows()[static_cast<size_t>(kind)];
    const std::string head = std::string("TDBVerify.CompareCount") + row.kind + ": ";
    WriteLog("Info: " + head + "Start");
    bool result = true;
    struct Side {
        TDBSysInfo* role;
        int& count;
        const char* counter;
        const char* where;
    };
    // Each Side binds count by reference to this kind's slot, so the assignment below writes
    // straight into the member arrays.
    for (const Side& side : {Side{rDBMain, iDbMainCount[kind], "iDbMainCount", "\"Исходной\""},
                             Side{rDBFix, iDBFixCount[kind], "iDBFixCount", "\"Новой\""}}) {
        try {
            side.count = ReadCount(*side.role, row);
            WriteLog("Info: " + head + side.counter + row.kind + "=" + std::to_string(side.count));
        } catch (const std::exception& e) {
            result = false;
            WriteLog("Error: " + head + "Ошибка получения количества " + row.noun + " в " + side.where +
                     " базе: " + e.what());
        }
    }
    // Only a count mismatch sets lError and extends cError. For example, 12 tables against 11
    // appends "...Исходная\": 12, БД \"Новая\": 11 таблиц".
    if (iDbMainCount[kind] != iDBFixCount[kind]) {
        result = false;
        lError = true;
        cError += DifferenceText(kind, iDbMainCount[kind], iDBFixCount[kind]);
    }
    WriteLog("Info: " + head + "Finish");
    return result;
}

// The text starts with CRLF and closes with the row's ending. Some endings carry their own CRLF
// and others do not.
std::string TDBVerify::DifferenceText(Kind kind, int iMain, int iFix) {
    const TCountRow& row = Rows()[static_cast<size_t>(kind)];
    return std::string("\r\nОшибка: Не совпадает количество ") + row.noun + ": БД \"Исходная\": " +
           std::to_string(iMain) + ", БД \"Новая\": " + std::to_string(iFix) + row.ending;
}

std::string TDBVerify::CompareDBStr() const {
    // Zero tables on both sides is taken to mean nothing was counted, and the result is an empty
    // string.
    if (iDbMainCount[Tables] == 0 && iDBFixCount[Tables] == 0)
        return {};
    std::string out;
    bool differ = false;
    // kReported leaves out Tables, so table counts serve only as the test at the top of this
    // method and never appear in this listing.
    for (Kind k : kReported) {
        const std::string noun = Rows()[k].noun;
        const std::string main = std::to_string(iDbMainCount[k]);
        if (iDbMainCount[k] == iDBFixCount[k]) {
            out += "Количество " + noun + " совпадает: " + main + "\r\n";
        } else {
            differ = true;
            // This text repeats the noun after the fix count instead of using the row's ending.
            out += "Ошибка: Не совпадает количество " + noun + ": БД \"Исходная\": " + main + ", БД \"Новая\": " +
                   std::to_string(iDBFixCount[k]) + " " + noun + "\r\n";
        }
    }
    return out + (differ ? "Ошибка: структура баз данных не совпадает"
                         : "Проверка структуры успешно завершена. Различия не найдены.");
}

std::string TDBVerify::VerifyResultToStr() const {
    if (!IsDone)
        return "ПРОВЕРКА НЕ ВЫПОЛНЯЛАСЬ";
    std::string list;
    // Entries read "noun: main - fix" and are joined by commas; for example, 5 procedures against
    // 4 gives "процедур: 5 - 4".
    for (Kind k : kReported)
        if (iDbMainCount[k] != iDBFixCount[k])
            list += (list.empty() ? "" : ", ") + std::string(Rows()[k].noun) + ": " + std::to_string(iDbMainCount[k]) +
                    " - " + std::to_string(iDBFixCount[k]);
    if (!list.empty())
        return "Ошибка: Не совпадает в БД \"Исходная\" и БД \"Новая\"  количество: " + list;
    // cError is returned only when no reported kind differs, so a table mismatch reaches the
    // result through this text.
    if (lError)
        return cError;
    return "ПРОВЕРКА УСПЕШНО ЗАВЕРШЕНА\r\nРазличия в БД \"Исходная\" и БД \"Новая\" не выявлено";
}
