#pragma once
// One SQL statement of a transaction: prepared with its named parameters,
// executed, and read row by row.
#include "framework/db/FbHandles.h"
#include "framework/db/FbSqlda.h"
#include "framework/text/Variant.h"

#include <string>
#include <vector>

class TpFIBDatabase;
class TpFIBTransaction;

class TpFIBQuery {
public:
    TpFIBQuery() = default;
    ~TpFIBQuery();
    TpFIBQuery(const TpFIBQuery&) = delete;
    TpFIBQuery& operator=(const TpFIBQuery&) = delete;

    // The transaction must outlive the query's work; the query's database is
    // the transaction's default database.
    void SetTransaction(TpFIBTransaction* transaction);
    TpFIBTransaction* Transaction() const { return transaction_; }
    TpFIBDatabase* Database() const;

    std::string SQL;
    // Starts the transaction when a statement needs it and it is not active.
    bool AutoStartTransaction = true;
    // Drops the blanks that pad CHAR columns.
    bool TrimCharFields = true;

    // Throws EFbError for the server's refusal, std::runtime_error when not connected.
    void Prepare();
    bool Prepared() const { return statement_.valid(); }
    // The statement's parameters in text order; a name is the marker without its colon.
    int ParamCount() const { return static_cast<int>(paramNames_.size()); }
    const std::string& ParamName(int i) const { return paramNames_.at(static_cast<size_t>(i)); }
    void SetParam(int i, const text::Variant& value) { paramValues_.at(static_cast<size_t>(i)) = value; }
    const text::Variant& Param(int i) const { return paramValues_.at(static_cast<size_t>(i)); }

    // Executes with the parameters set (unset ones are NULL).
    void ExecQuery();
    // Moves to the next row of the result; false at its end (or without one).
    bool Next();
    // The statement returns rows (a select, or a procedure with output).
    bool HasResultSet() const;

    int FieldCount() const { return static_cast<int>(fieldNames_.size()); }
    const std::string& FieldName(int i) const { return fieldNames_.at(static_cast<size_t>(i)); }
    // The column named so, ignoring letter case; -1 when none.
    int FieldIndex(const std::string& name) const;
    const std::vector<text::Variant>& Row() const { return row_; }

    // Closes an open result and keeps the statement prepared.
    void Close();
    // Drops the statement; preparing again is needed to run it.
    void FreeHandle();

private:
    friend class TpFIBDatabase;
    void DatabaseClosing();
    TpFIBDatabase& ConnectedDatabase() const;
    void PrepareStatement();
    void ReadRow();

    TpFIBTransaction* transaction_ = nullptr;
    TpFIBDatabase* registeredWith_ = nullptr;
    fb::StatementHandle statement_;
    int statementType_ = 0;
    fb::Sqlda in_;
    fb::Sqlda out_;
    std::vector<fb::ColumnInfo> inInfo_;
    std::vector<std::string> paramNames_;
    std::vector<text::Variant> paramValues_;
    std::vector<std::string> fieldNames_;
    std::vector<text::Variant> row_;
    bool cursorOpen_ = false;
    bool singleRowPending_ = false;
};
