#pragma once
// The query helpers: open a result set, read a single value, execute a
// statement, insert a row, commit. Parameters in the SQL text are named by
// one character and a 1-based number (":P1", ":X2"); the number picks the
// value from the list. Each helper works in the transaction it is given and
// first reconnects its database when it is closed.
#include "framework/db/EFbError.h"
#include "framework/db/TpFIBDataSet.h"
#include "framework/db/TpFIBDatabase.h"
#include "framework/db/TpFIBQuery.h"
#include "framework/db/TpFIBTransaction.h"
#include "framework/text/Variant.h"
#include "framework/text/xyList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The main thread's default transactions. Nothing in this program sets them:
// every caller passes its connection's transaction. A helper called without
// a transaction while none is set throws std::invalid_argument.
extern std::atomic<TpFIBTransaction*> DefaultUpdTr;
extern std::atomic<TpFIBTransaction*> DefaultRdTr;

// A database with this Tag is never reconnected by the helpers.
inline constexpr int kNoReconnectTag = 999888;

// The opened, fully fetched data set (the caller owns it). ReadTr runs it in
// the database's default transaction. Errors are raised unchanged; a
// Firebird error is first recorded by WriteQueryException.
std::unique_ptr<TpFIBDataSet> GiveMeResultSet_(const std::string& SQL, const std::vector<text::Variant>& Params,
                                               TpFIBTransaction* Transaction = nullptr, bool ReadTr = false,
                                               bool FreeHandle = true);

// The first column of the first row, or Null; never raises for a database
// error or a bad parameter (unless a debugger is attached).
text::Variant FastSQLVal_(const std::string& SQL, const std::vector<text::Variant>& Params,
                          TpFIBTransaction* Transaction = nullptr);
// 0 for Null.
int64_t FastSQLValInt64(const std::string& SQL, const std::vector<text::Variant>& Params,
                        TpFIBTransaction* Transaction = nullptr);
// Empty for Null.
std::string FastSQLValStr(const std::string& SQL, const std::vector<text::Variant>& Params,
                          TpFIBTransaction* Transaction = nullptr);

// Executes without committing; true, or raises the error's message, CR LF and the SQL text
// (a Firebird error stays an EFbError with its codes).
bool ExecSQL(const std::string& SQL, const std::vector<text::Variant>& Params, TpFIBTransaction* Transaction = nullptr);

// Commits when the transaction (default: DefaultUpdTr) is active.
void CommitTransaction(TpFIBTransaction* Transaction = nullptr);

// Inserts one row without committing: each non-empty field name gets the
// value at its position. Lists of different sizes log an error and give false.
bool InsertRecord(const std::string& TableName, const std::vector<std::string>& Fields, const TVariantList& Values,
                  TpFIBTransaction* Transaction = nullptr);

// Configured, unopened components; the caller owns them.
std::unique_ptr<TpFIBDataSet> CreateDataSet(const std::string& SQL, TpFIBTransaction* Transaction);
std::unique_ptr<TpFIBQuery> CreateQuery(const std::string& SQL, TpFIBTransaction* Transaction);

// A value as a 64-bit integer (0 for Null and Empty).
int64_t FieldAsInt64(const text::Variant& Field);

// Reopens the transaction's database when it is closed: up to ten attempts,
// each failure logged and followed by a pause of 100 ms. Gives up silently.
void EnsureConnected(TpFIBTransaction* Transaction);

// Logs an id for a Firebird error and, when DefaultUpdTr is set, records the
// statement, its parameters and the error in MST_EXCEPTIONS under that id.
void WriteQueryException(const TpFIBQuery& Query, const EFbError& E);

// The pause between reconnection attempts (tests replace it); an empty
// function restores the real sleep.
void SetReconnectPause(std::function<void(int milliseconds)> pause);
