#pragma once
// A select whose rows are all fetched on opening and kept, so the statement
// can be freed while the rows are read.
#include "framework/db/TDataSet.h"
#include "framework/db/TpFIBQuery.h"

#include <string>
#include <vector>

class TpFIBDataSet : public TDataSet {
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
    bool Eof() const override { return current_ >= rows_.size(); }
    void First() override { current_ = 0; }
    void Next() override;

    int FieldCount() const override { return select_.FieldCount(); }
    const std::string& FieldName(int i) const override { return select_.FieldName(i); }
    // Values of the current row. Throws std::out_of_range without a current
    // row; FieldByName throws std::invalid_argument for an unknown column.
    const text::Variant& Fields(int i) const override;
    const text::Variant& FieldByName(const std::string& name) const override;

private:
    TpFIBQuery select_;
    std::vector<std::vector<text::Variant>> rows_;
    size_t current_ = 0;
};
