#pragma once
// A select whose rows are all fetched on opening and kept, so the statement
// can be freed while the rows are read.
#include "framework/db/TpFIBQuery.h"

#include <string>
#include <vector>

class TpFIBDataSet {
public:
    TpFIBDataSet() = default;
    TpFIBDataSet(const TpFIBDataSet&) = delete;
    TpFIBDataSet& operator=(const TpFIBDataSet&) = delete;

    void SetTransaction(TpFIBTransaction* transaction) { select_.SetTransaction(transaction); }
    TpFIBTransaction* Transaction() const { return select_.Transaction(); }
    TpFIBDatabase* Database() const { return select_.Database(); }

    std::string SelectSQL;

    void Prepare();
    int ParamCount() const { return select_.ParamCount(); }
    const std::string& ParamName(int i) const { return select_.ParamName(i); }
    void SetParam(int i, const text::Variant& value) { select_.SetParam(i, value); }
    // Executes and fetches every row; the cursor is on the first.
    void Open();
    // Drops the select statement; the rows stay.
    void FreeHandle() { select_.FreeHandle(); }
    // The select statement (its text and parameters), for error reports.
    const TpFIBQuery& SelectQuery() const { return select_; }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool Eof() const { return current_ >= rows_.size(); }
    void First() { current_ = 0; }
    void Next();

    int FieldCount() const { return select_.FieldCount(); }
    const std::string& FieldName(int i) const { return select_.FieldName(i); }
    // Values of the current row. Throws std::out_of_range without a current
    // row; FieldByName throws std::invalid_argument for an unknown column.
    const text::Variant& Fields(int i) const;
    const text::Variant& FieldByName(const std::string& name) const;

private:
    TpFIBQuery select_;
    std::vector<std::vector<text::Variant>> rows_;
    size_t current_ = 0;
};
