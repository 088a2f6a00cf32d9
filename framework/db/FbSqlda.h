#pragma once
// An XSQLDA with the storage of its values: output columns as the server
// describes them, input parameters in the type of the value bound (the
// server converts to the parameter's own type).
#include "framework/text/DateTime.h"

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fb {

// What the server described for one column or parameter.
struct ColumnInfo {
    short type = 0; // without the nullable bit
    short subType = 0;
    short scale = 0;
    short length = 0;
    std::string name;    // the column's alias (as the server reports it, not decoded)
    int CharSet() const; // text and text blobs: the character set id
};

class Sqlda {
public:
    explicit Sqlda(int capacity = 1);
    Sqlda(const Sqlda&) = delete;
    Sqlda& operator=(const Sqlda&) = delete;

    XSQLDA* get() { return da_.get(); }
    // Grows to the described count when the server reported more than fit.
    bool EnsureCapacity();
    int count() const { return da_->sqld; }
    XSQLVAR& var(int i) { return da_->sqlvar[i]; }
    const XSQLVAR& var(int i) const { return da_->sqlvar[i]; }
    ColumnInfo Describe(int i) const;

    // Output: storage for every described column.
    void AllocateOutput();
    bool IsNull(int i) const;

    // Input values; each resets the variable's type to the value's.
    void SetNull(int i, const ColumnInfo& described);
    void SetInt64(int i, int64_t value);
    void SetDouble(int i, double value);
    void SetBool(int i, bool value);
    void SetText(int i, const std::string& bytes, int charSetId);
    void SetTimestamp(int i, text::DateTime value);
    void SetBlobId(int i, ISC_QUAD id, const ColumnInfo& described);

private:
    struct Free {
        void operator()(XSQLDA* p) const { ::operator delete(p); }
    };
    char* Storage(int i, size_t size);
    // An input value of the given type (made nullable) and its bytes.
    void SetValue(int i, short type, short subType, short scale, const void* data, size_t size);
    void Reset(int capacity);

    std::unique_ptr<XSQLDA, Free> da_;
    std::vector<std::vector<char>> data_;
    std::unique_ptr<short[]> indicators_;
};

// Firebird's date and time encodings <-> the program's date-time.
text::DateTime FromIscDate(ISC_DATE date);
text::DateTime FromIscTime(ISC_TIME time);
text::DateTime FromIscTimestamp(const ISC_TIMESTAMP& ts);
ISC_TIMESTAMP ToIscTimestamp(text::DateTime value);

} // namespace fb
