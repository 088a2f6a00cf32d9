/*
 * Rows are read through a cursor: First sets it to row zero, Next moves it on but never past the
 * row count, and Eof holds once it reaches that count, so an empty set is at its end from the
 * start. A value comes only from the current row, by position or by name, and a name is resolved
 * through FieldIndex, which must give a negative index for a name it does not know.
 */
#pragma once
// A data set held in memory: named columns and rows of values, read through
// the same interface as a fetched query result.
#include "framework/db/TDataSet.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class MemoryDataSet : public TDataSet {
public:
    MemoryDataSet(std::vector<std::string> fields, std::vector<std::vector<text::Variant>> rows)
        : fields_(std::move(fields)), rows_(std::move(rows)) {}

    void First() override { current_ = 0; }
    void Next() override {
        if (current_ < rows_.size())
            ++current_;
    }
    bool Eof() const override { return current_ >= rows_.size(); }
    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    const std::string& FieldName(int i) const override { return fields_.at(static_cast<size_t>(i)); }
    const text::Variant& Fields(int i) const override {
        // Reading at the end throws instead of indexing past the rows; a row shorter than the
        // field list throws from at().
        if (Eof())
            throw std::out_of_range("Нет текущей записи");
        return rows_[current_].at(static_cast<size_t>(i));
    }
    const text::Variant& FieldByName(const std::string& name) const override {
        const int i = FieldIndex(name);
        if (i < 0)
            throw std::invalid_argument("Поле " + name + " не найдено");
        return Fields(i);
    }

private:
    std::vector<std::string> fields_;
    std::vector<std::vector<text::Variant>> rows_;
    size_t current_ = 0;
};
