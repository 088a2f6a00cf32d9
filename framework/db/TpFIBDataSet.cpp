/*
 * Reads the whole result of SelectSQL into rows_ on Open and walks it by index, so the statement
 * can be freed afterwards. Column names and lookups still come from select_, whose name list
 * survives FreeHandle.
 */
#include "framework/db/TpFIBDataSet.h"

#include <stdexcept>

void TpFIBDataSet::Prepare() {
    select_.SQL = SelectSQL;
    select_.Prepare();
}

void TpFIBDataSet::Open() {
    // A changed SelectSQL makes Open prepare again, which resets any parameter values set before.
    if (!select_.Prepared() || select_.SQL != SelectSQL) Prepare();
    rows_.clear();
    current_ = 0;
    select_.ExecQuery();
    while (select_.Next())
        rows_.push_back(select_.Row());
}

void TpFIBDataSet::Next() {
    if (current_ < rows_.size()) ++current_;
}

const text::Variant& TpFIBDataSet::Fields(int i) const {
    if (Eof()) throw std::out_of_range("Нет текущей записи");
    return rows_[current_].at(static_cast<size_t>(i));
}

const text::Variant& TpFIBDataSet::FieldByName(const std::string& name) const {
    const int index = select_.FieldIndex(name);
    if (index < 0) throw std::invalid_argument("Поле " + name + " не найдено");
    return Fields(index);
}
