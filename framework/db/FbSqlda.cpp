/*
 * Wraps an XSQLDA with owned storage for each slot's data and null indicator. Reset allocates the
 * descriptor for a capacity and empties every slot; EnsureCapacity grows it when the server
 * reports more columns than slots. AllocateOutput sizes buffers from the described columns, and
 * the Set methods bind an input slot by rewriting its type, length and storage. Free functions
 * convert ISC dates and times to and from the program's day count.
 */
#include "framework/db/FbSqlda.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace fb {

namespace {

// Firebird counts days from 17.11.1858; the program from 30.12.1899.
constexpr int64_t kIscDateOffset = 15018;
// ISC_TIME counts 1/10000 s since midnight.
constexpr double kIscTimeUnitsPerDay = 86400.0 * 10000.0;

size_t OutputSize(const XSQLVAR& v) {
    // The low bit of sqltype is the nullable flag, so it is masked off; VARCHAR(10) has sqllen 10
    // and gets 12 bytes for its 2-byte length prefix.
    switch (v.sqltype & ~1) {
    case SQL_VARYING:
        return static_cast<size_t>(v.sqllen) + 2;
    case SQL_TEXT:
        return static_cast<size_t>(v.sqllen);
    default:
        // A length of zero or less still gets 8 bytes.
        return static_cast<size_t>(v.sqllen > 0 ? v.sqllen : 8);
    }
}

} // namespace

int ColumnInfo::CharSet() const {
    // Text keeps the set in the subtype's low byte; a text blob in the scale.
    if (type == SQL_BLOB) return subType == 1 ? (scale & 0xFF) : 1;
    return subType & 0xFF;
}

Sqlda::Sqlda(int capacity) {
    // A capacity of 0 or less still gets one slot.
    Reset(capacity < 1 ? 1 : capacity);
}

void Sqlda::Reset(int capacity) {
    const size_t bytes = XSQLDA_LENGTH(static_cast<size_t>(capacity));
    da_.reset(static_cast<XSQLDA*>(::operator new(bytes)));
    // Zeroing leaves sqld at 0 and every sqldata and sqlind null.
    std::memset(static_cast<void*>(da_.get()), 0, bytes);
    da_->version = SQLDA_VERSION1;
    da_->sqln = static_cast<ISC_SHORT>(capacity);
    data_.assign(static_cast<size_t>(capacity), {});
    indicators_ = std::make_unique<short[]>(static_cast<size_t>(capacity));
}

bool Sqlda::EnsureCapacity() {
    // With sqln 10 and sqld 12, Reset(12) runs and returns true; it clears the descriptor and
    // frees the old buffers, so the describe must run again and earlier data pointers are gone.
    if (da_->sqld <= da_->sqln) return false;
    Reset(da_->sqld);
    return true;
}

ColumnInfo Sqlda::Describe(int i) const {
    const XSQLVAR& v = var(i);
    ColumnInfo info;
    info.type = static_cast<short>(v.sqltype & ~1);
    info.subType = v.sqlsubtype;
    info.scale = v.sqlscale;
    info.length = v.sqllen;
    // A negative length or one past the array is clamped to the array, so the name never reads
    // beyond it.
    const auto nameLength = std::clamp<size_t>(static_cast<size_t>(std::max<short>(0, v.aliasname_length)), 0,
                                               sizeof v.aliasname);
    info.name.assign(v.aliasname, nameLength);
    return info;
}

char* Sqlda::Storage(int i, size_t size) {
    auto& buffer = data_[static_cast<size_t>(i)];
    // A zero size still gets one byte, so sqldata is never null; the pointer lasts until this
    // slot's next Storage or a Reset.
    buffer.assign(size == 0 ? 1 : size, 0);
    XSQLVAR& v = var(i);
    v.sqldata = buffer.data();
    v.sqlind = &indicators_[static_cast<size_t>(i)];
    *v.sqlind = 0;
    return buffer.data();
}

void Sqlda::AllocateOutput() {
    for (int i = 0; i < count(); ++i)
        Storage(i, OutputSize(var(i)));
}

bool Sqlda::IsNull(int i) const {
    const XSQLVAR& v = var(i);
    // A value counts as null only when its type is nullable and the indicator is -1.
    return (v.sqltype & 1) != 0 && v.sqlind != nullptr && *v.sqlind == -1;
}

void Sqlda::SetNull(int i, const ColumnInfo& described) {
    XSQLVAR& v = var(i);
    v.sqltype = static_cast<short>(described.type | 1);
    v.sqlsubtype = described.subType;
    v.sqlscale = described.scale;
    v.sqllen = described.length;
    // Length 4 gets 10 bytes: at least 8, plus 2 for a possible length prefix.
    Storage(i, static_cast<size_t>(std::max<short>(described.length, 8)) + 2);
    *v.sqlind = -1;
}

void Sqlda::SetValue(int i, short type, short subType, short scale, const void* data, size_t size) {
    XSQLVAR& v = var(i);
    // Every bound value is marked nullable, and Storage sets its indicator to 0.
    v.sqltype = static_cast<short>(type | 1);
    v.sqlsubtype = subType;
    v.sqlscale = scale;
    v.sqllen = static_cast<short>(size);
    std::memcpy(Storage(i, size), data, size);
}

void Sqlda::SetInt64(int i, int64_t value) {
    SetValue(i, SQL_INT64, 0, 0, &value, sizeof value);
}

void Sqlda::SetDouble(int i, double value) {
    SetValue(i, SQL_DOUBLE, 0, 0, &value, sizeof value);
}

void Sqlda::SetBool(int i, bool value) {
    const char b = value ? 1 : 0;
    SetValue(i, SQL_BOOLEAN, 0, 0, &b, 1);
}

void Sqlda::SetText(int i, const std::string& bytes, int charSetId) {
    // Text over the limit throws before any field of the slot changes.
    if (bytes.size() > 32765) throw std::length_error("Слишком длинное значение параметра");
    SetValue(i, SQL_TEXT, static_cast<short>(charSetId), 0, bytes.data(), bytes.size());
}

void Sqlda::SetTimestamp(int i, text::DateTime value) {
    const ISC_TIMESTAMP ts = ToIscTimestamp(value);
    SetValue(i, SQL_TIMESTAMP, 0, 0, &ts, sizeof ts);
}

void Sqlda::SetBlobId(int i, ISC_QUAD id, const ColumnInfo& described) {
    SetValue(i, SQL_BLOB, described.subType, described.scale, &id, sizeof id);
}

text::DateTime FromIscDate(ISC_DATE date) {
    // ISC_DATE 15018 is 30.12.1899, which gives 0.0.
    return {static_cast<double>(date - kIscDateOffset)};
}

text::DateTime FromIscTime(ISC_TIME time) {
    return {static_cast<double>(time) / kIscTimeUnitsPerDay};
}

text::DateTime FromIscTimestamp(const ISC_TIMESTAMP& ts) {
    return {FromIscDate(ts.timestamp_date).days + FromIscTime(ts.timestamp_time).days};
}

ISC_TIMESTAMP ToIscTimestamp(text::DateTime value) {
    // Round to the tenth of a millisecond first, so 23:59:59.99999 becomes the next day.
    const auto units = static_cast<int64_t>(std::llround(value.days * kIscTimeUnitsPerDay));
    const auto perDay = static_cast<int64_t>(kIscTimeUnitsPerDay);
    // The remainder is moved into 0..perDay: -0.25 days is -216000000 units, which gives day -1
    // and rest 648000000, 18:00 on the day before.
    int64_t day = units / perDay;
    int64_t rest = units % perDay;
    if (rest < 0) {
        rest += perDay;
        --day;
    }
    ISC_TIMESTAMP ts;
    ts.timestamp_date = static_cast<ISC_DATE>(day + kIscDateOffset);
    ts.timestamp_time = static_cast<ISC_TIME>(rest);
    return ts;
}

} // namespace fb
