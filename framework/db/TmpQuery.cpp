/*
 * Implements the query helpers on top of TpFIBQuery and TpFIBDataSet. Each helper resolves its
 * transaction (the one passed, else a default), checks main-thread use of the defaults, and
 * reconnects a closed database. It then prepares, binds parameters by number and runs the
 * statement. A connection-shutdown error reopens the database before the error goes on. Tests can
 * replace the pause between reconnection attempts and the stage clock.
 */
#include "framework/db/TmpQuery.h"

#include "framework/db/QueryParams.h"
#include "framework/db/SlowQueryReport.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/platform/Process.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

std::atomic<TpFIBTransaction*> DefaultUpdTr{nullptr};
std::atomic<TpFIBTransaction*> DefaultRdTr{nullptr};

namespace {

constexpr int kReconnectAttempts = 10;
constexpr int kReconnectPauseMs = 100;

std::mutex g_pauseMutex;
std::function<void(int)> g_pause;

// The function is copied under the lock and called outside it, so a long pause does not block
// SetReconnectPause.
void Pause(int milliseconds) {
    std::function<void(int)> pause;
    {
        std::lock_guard lock(g_pauseMutex);
        pause = g_pause;
    }
    if (pause)
        pause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The passed transaction wins; the default is read only when none is passed.
TpFIBTransaction* OrDefault(TpFIBTransaction* transaction, const std::atomic<TpFIBTransaction*>& fallback) {
    TpFIBTransaction* result = transaction != nullptr ? transaction : fallback.load();
    if (result == nullptr) throw std::invalid_argument("Для запроса не задана транзакция");
    return result;
}

// The default transactions belong to the main thread; a worker must pass its own.
void MainThreadGuard(TpFIBTransaction* transaction) {
    // Under a debugger this throws; otherwise a default transaction used off the main thread is
    // only logged with the call stack, and the call goes on.
    if (platform::IsMainThread() || (transaction != DefaultUpdTr.load() && transaction != DefaultRdTr.load())) return;
    if (platform::DebuggerAttached()) throw std::runtime_error("Транзакция должна быть НЕ главного потока");
    WriteLog("Транзакция должна быть НЕ главного потока " + GetCallStackText());
}

// The attachment was ended from outside: open a new one, so the next call
// works. A failure here is left to the next call's reconnection.
void ReopenAfterShutdown(TpFIBTransaction* transaction) {
    TpFIBDatabase* db = transaction->DefaultDatabase();
    if (db == nullptr) return;
    // Close, then Open; a failing Open is logged as a warning and not raised, so the caller still
    // sees the original error.
    db->Close();
    try {
        db->Open();
    } catch (const std::exception& e) {
        WriteLog(std::string("Warning: ReopenAfterShutdown: Ошибка повторного подключения к базе: ") + e.what());
    }
}

// Runs a step of a statement; a Firebird error goes to WriteQueryException
// before it is raised on.
template <typename Step> void Recorded(const TpFIBQuery& query, Step step) {
    // Only EFbError is recorded; other exceptions pass through unrecorded, and the bare rethrow
    // keeps the original exception object.
    try {
        step();
    } catch (const EFbError& e) {
        WriteQueryException(query, e);
        throw;
    }
}

} // namespace

void SetReconnectPause(std::function<void(int)> pause) {
    std::lock_guard lock(g_pauseMutex);
    g_pause = std::move(pause);
}

void EnsureConnected(TpFIBTransaction* Transaction) {
    if (Transaction == nullptr) return;
    TpFIBDatabase* db = Transaction->DefaultDatabase();
    // Nothing happens for a missing database, a database tagged kNoReconnectTag, or one already
    // connected.
    if (db == nullptr || db->Tag == kNoReconnectTag || db->Connected()) return;
    for (int attempt = 1; attempt <= kReconnectAttempts; ++attempt) {
        try {
            db->Open();
            return;
        } catch (const std::exception& e) {
            std::string line = "Ошибка восстановления подключения к базе №" + std::to_string(attempt) + ": " + e.what();
            const std::string stack = GetExceptionCallStackText(e);
            if (!stack.empty()) line += "\r\n" + stack;
            WriteLog(line);
            // The pause follows every failure, the tenth too; after that the function returns with
            // the database still closed.
            Pause(kReconnectPauseMs);
        }
    }
}

namespace {

// The transaction a component works in, checked and its database reconnected.
TpFIBTransaction* ComponentTransaction(TpFIBTransaction* transaction) {
    // Falls back to DefaultUpdTr, never DefaultRdTr; a caller that wants the read default resolves
    // it before calling.
    TpFIBTransaction* result = OrDefault(transaction, DefaultUpdTr);
    MainThreadGuard(result);
    EnsureConnected(result);
    return result;
}

} // namespace

std::unique_ptr<TpFIBQuery> CreateQuery(const std::string& SQL, TpFIBTransaction* Transaction) {
    TpFIBTransaction* transaction = ComponentTransaction(Transaction);
    auto query = std::make_unique<TpFIBQuery>();
    query->SetTransaction(transaction);
    query->AutoStartTransaction = true;
    query->SQL = SQL;
    return query;
}

std::unique_ptr<TpFIBDataSet> CreateDataSet(const std::string& SQL, TpFIBTransaction* Transaction) {
    TpFIBTransaction* transaction = ComponentTransaction(Transaction);
    auto dataSet = std::make_unique<TpFIBDataSet>();
    dataSet->SetTransaction(transaction);
    dataSet->SelectSQL = SQL;
    return dataSet;
}

std::unique_ptr<TpFIBDataSet> GiveMeResultSet_(const std::string& SQL, const std::vector<text::Variant>& Params,
                                               TpFIBTransaction* Transaction, bool ReadTr, bool FreeHandle) {
    // Without a Transaction, ReadTr picks DefaultRdTr, otherwise DefaultUpdTr.
    TpFIBTransaction* transaction = OrDefault(Transaction, ReadTr ? DefaultRdTr : DefaultUpdTr);
    EnsureConnected(transaction);
    TpFIBTransaction* dataSetTransaction = transaction;
    // With ReadTr the data set runs in the database's DefaultTransaction when there is one, even
    // when a transaction was passed.
    if (ReadTr && transaction->DefaultDatabase() != nullptr &&
        transaction->DefaultDatabase()->DefaultTransaction != nullptr)
        dataSetTransaction = transaction->DefaultDatabase()->DefaultTransaction;
    // Timing starts after reconnection, so time spent reconnecting is not in the report.
    TQueryStages stages;
    auto dataSet = CreateDataSet(SQL, dataSetTransaction);
    try {
        Recorded(dataSet->SelectQuery(), [&] { dataSet->Prepare(); });
        BindParamsByNumber(*dataSet, Params, SQL);
        stages.Mark("prep");
        Recorded(dataSet->SelectQuery(), [&] { dataSet->Open(); });
        stages.Mark("open");
        if (FreeHandle) dataSet->FreeHandle();
        stages.Mark("free");
    } catch (const std::exception& e) {
        if (IsConnectionShutdown(e)) ReopenAfterShutdown(dataSetTransaction);
        throw;
    }
    // Reached only on success, so a failed call is never reported as slow.
    stages.Report("GiveMeResultSet_", SQL, ParamNamesOf(*dataSet));
    return dataSet;
}

text::Variant FastSQLVal_(const std::string& SQL, const std::vector<text::Variant>& Params,
                          TpFIBTransaction* Transaction) {
    // The transaction lookup, guard and reconnection run before the try, so a missing transaction
    // or a guard error reaches the caller rather than becoming Null; CreateQuery repeats the guard
    // and reconnection for the same transaction.
    TpFIBTransaction* transaction = OrDefault(Transaction, DefaultRdTr);
    MainThreadGuard(transaction);
    EnsureConnected(transaction);
    try {
        TQueryStages stages;
        auto query = CreateQuery(SQL, transaction);
        Recorded(*query, [&] { query->Prepare(); });
        BindParamsByNumber(*query, Params, SQL);
        stages.Mark("prep");
        Recorded(*query, [&] { query->ExecQuery(); });
        stages.Mark("exec");
        const bool rows = query->HasResultSet();
        stages.Mark("open");
        text::Variant result = text::Variant::Null();
        // Null unless the statement returned rows, the first row exists and it has at least one
        // column.
        if (rows && query->Next() && query->FieldCount() > 0) result = query->Row().front();
        stages.Mark("read");
        // The names are taken before the query is destroyed, and the stage free times that
        // destruction.
        const std::vector<std::string> names = ParamNamesOf(*query);
        query.reset();
        stages.Mark("free");
        stages.Report("FastSQLVal_", SQL, names);
        return result;
    } catch (const std::exception& e) {
        // Outside a debugger every exception ends here as a logged warning and a Null result.
        if (IsConnectionShutdown(e)) ReopenAfterShutdown(transaction);
        if (platform::DebuggerAttached()) throw;
        // The caller gets Null; the reason is kept in the log.
        WriteLog(std::string("Warning: FastSQLVal_: ") + e.what());
        return text::Variant::Null();
    }
}

int64_t FastSQLValInt64(const std::string& SQL, const std::vector<text::Variant>& Params,
                        TpFIBTransaction* Transaction) {
    return FieldAsInt64(FastSQLVal_(SQL, Params, Transaction));
}

std::string FastSQLValStr(const std::string& SQL, const std::vector<text::Variant>& Params,
                          TpFIBTransaction* Transaction) {
    return FastSQLVal_(SQL, Params, Transaction).toString();
}

bool ExecSQL(const std::string& SQL, const std::vector<text::Variant>& Params, TpFIBTransaction* Transaction) {
    TpFIBTransaction* transaction = ComponentTransaction(Transaction);
    try {
        // An inactive transaction is started here; the statement runs in it and nothing is
        // committed.
        if (!transaction->Active()) transaction->StartTransaction();
        auto query = CreateQuery(SQL, transaction);
        query->Prepare();
        BindParamsByNumber(*query, Params, SQL);
        query->ExecQuery();
    } catch (const std::exception& e) {
        if (IsConnectionShutdown(e)) ReopenAfterShutdown(transaction);
        // Only the text is kept: any other exception type becomes std::runtime_error, while an
        // EFbError is rebuilt from the original with the new message.
        const std::string message = std::string(e.what()) + "\r\n" + SQL;
        if (const auto* fbError = dynamic_cast<const EFbError*>(&e)) throw EFbError(*fbError, message);
        throw std::runtime_error(message);
    }
    return true;
}

void CommitTransaction(TpFIBTransaction* Transaction) {
    TpFIBTransaction* transaction = Transaction != nullptr ? Transaction : DefaultUpdTr.load();
    if (transaction != nullptr && transaction->Active()) transaction->Commit();
}

bool InsertRecord(const std::string& TableName, const std::vector<std::string>& Fields, const TVariantList& Values,
                  TpFIBTransaction* Transaction) {
    // The sizes are compared on the full lists, empty names included, before any name is skipped.
    if (static_cast<int>(Fields.size()) != Values.Count()) {
        WriteLog("ERROR! Не совпадают размеры массивов Fields и Values");
        return false;
    }
    std::string names;
    std::string markers;
    std::vector<text::Variant> values;
    // Fields {A, empty, B} give (A,B), values (:A,:B) and the values at positions 0 and 2.
    for (size_t i = 0; i < Fields.size(); ++i) {
        if (Fields[i].empty()) continue;
        names += (names.empty() ? "" : ",") + Fields[i];
        markers += (markers.empty() ? ":" : ",:") + Fields[i];
        values.push_back(Values.GetValue(static_cast<int>(i)));
    }
    const std::string firstLine = "Insert into " + TableName;
    const std::string sql = firstLine + "\r\n(" + names + ")\r\nvalues (" + markers + ")";

    TpFIBTransaction* transaction = OrDefault(Transaction, DefaultUpdTr);
    EnsureConnected(transaction);
    try {
        auto query = CreateQuery(sql, transaction);
        query->Prepare();
        // Binds by position up to the shorter of the parameter count and the collected values,
        // following the order the names were written.
        for (int i = 0; i < query->ParamCount() && i < static_cast<int>(values.size()); ++i)
            query->SetParam(i, values[static_cast<size_t>(i)]);
        query->ExecQuery();
    } catch (const EFbError& e) {
        // The values stay out of the text: a caller may log it.
        if (platform::DebuggerAttached())
            throw EFbError(e, std::string(e.what()) + "\r\n" + firstLine + "\r\n" + names);
        throw;
    }
    return true;
}

int64_t FieldAsInt64(const text::Variant& Field) {
    return Field.isBlank() ? 0 : Field.toInt();
}
