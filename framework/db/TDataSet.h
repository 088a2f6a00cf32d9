#pragma once
// What a list control reads from a query result: its rows one after another
// and its columns by position or by name. Read-only; the data set keeps the
// rows, the reader only moves the cursor.
#include "framework/text/Variant.h"

#include <string>

class TDataSet {
public:
    virtual ~TDataSet() = default;

    virtual void First() = 0;
    virtual void Next() = 0;
    // Past the last row (at once for a data set without rows).
    virtual bool Eof() const = 0;

    virtual int FieldCount() const = 0;
    virtual const std::string& FieldName(int i) const = 0;
    // Values of the current row. Without a current row, or for a column that
    // does not exist, these throw (the data set's own error text).
    virtual const text::Variant& Fields(int i) const = 0;
    virtual const text::Variant& FieldByName(const std::string& name) const = 0;

    // The column's position in the field list, the name compared ignoring
    // letter case as FieldByName does; -1 when there is none.
    int FieldIndex(const std::string& name) const;
};
