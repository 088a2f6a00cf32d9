/*
 * Converts between Firebird's XSQLDA values and text::Variant. DecodeColumn reads one fetched
 * column by its described type, and BindParam stores one Variant into a parameter slot by the
 * Variant's kind through the Sqlda setters. Text goes through DecodeText or EncodeText in the
 * column's character set, or the connection's for NONE, and blob content moves through the
 * caller's reader and writer, which work by blob id.
 */
#include "framework/db/FbValues.h"

#include "framework/db/FbCharSet.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace fb {

namespace {

// Copies through memcpy, so sqldata need not be aligned for T.
template <typename T> T Read(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A negative scale divides by a power of ten and gives Double: 12345 with scale -2 is 12345 / 100
// = 123.45. A scale of 0 or above gives the integer as Int.
text::Variant Scaled(int64_t value, short scale) {
    if (scale >= 0) return text::Variant(static_cast<long long>(value));
    return text::Variant(static_cast<double>(value) / std::pow(10.0, -scale));
}

int TextCharSet(int columnCharSet, int connectionCharSet) {
    return columnCharSet == kCsNone ? connectionCharSet : columnCharSet;
}

// Drops trailing blanks only; a value made only of blanks becomes empty, because find_last_not_of
// then gives npos.
std::string TrimBlanks(std::string s) {
    const size_t end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

} // namespace

// NULL is checked before the type, so a NULL column of any type, listed or not, gives Null without
// reading sqldata.
text::Variant DecodeColumn(const Sqlda& row, int i, int connectionCharSet, bool trimChar, const BlobReader& readBlob) {
    if (row.IsNull(i)) return text::Variant::Null();
    const XSQLVAR& v = row.var(i);
    const ColumnInfo info = row.Describe(i);
    const char* data = v.sqldata;
    switch (info.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        std::string_view bytes;
        if (info.type == SQL_VARYING) {
            // The length comes with the value; the buffer holds sqllen bytes at most.
            const short length = Read<short>(data);
            // A negative prefix or one above sqllen would read past the buffer, so it throws
            // naming the column.
            if (length < 0 || length > v.sqllen)
                throw std::runtime_error("Неверная длина значения поля " + info.name + ": " + std::to_string(length));
            bytes = std::string_view(data + 2, static_cast<size_t>(length));
        } else
            bytes = std::string_view(data, static_cast<size_t>(v.sqllen));
        const int cs = info.CharSet();
        std::string value = DecodeText(bytes, TextCharSet(cs, connectionCharSet));
        // Binary CHAR keeps its bytes: a trailing 0x20 there is data, not padding.
        if (trimChar && info.type == SQL_TEXT && cs != kCsOctets) value = TrimBlanks(std::move(value));
        return text::Variant(std::move(value));
    }
    case SQL_SHORT:
        return Scaled(Read<ISC_SHORT>(data), info.scale);
    case SQL_LONG:
        return Scaled(Read<ISC_LONG>(data), info.scale);
    case SQL_INT64:
        return Scaled(Read<ISC_INT64>(data), info.scale);
    case SQL_FLOAT:
        return text::Variant(static_cast<double>(Read<float>(data)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return text::Variant(Read<double>(data));
    case SQL_TIMESTAMP:
        return text::Variant(FromIscTimestamp(Read<ISC_TIMESTAMP>(data)));
    case SQL_TYPE_DATE:
        return text::Variant(FromIscDate(Read<ISC_DATE>(data)));
    case SQL_TYPE_TIME:
        return text::Variant(FromIscTime(Read<ISC_TIME>(data)));
    case SQL_BOOLEAN:
        return text::Variant(*data != 0);
    case SQL_NULL:
        return text::Variant::Null();
    case SQL_BLOB: {
        // The column holds only the blob id, and the reader fetches the content. Subtype 1 is text
        // and is decoded; any other subtype stays raw bytes.
        std::string bytes = readBlob(Read<ISC_QUAD>(data));
        if (info.subType != 1) return text::Variant(std::move(bytes));
        return text::Variant(DecodeText(bytes, TextCharSet(info.CharSet(), connectionCharSet)));
    }
    // Any type not listed here throws, naming the column and its type number.
    default:
        throw std::runtime_error("Неподдерживаемый тип поля " + info.name + ": " + std::to_string(info.type));
    }
}

void BindParam(Sqlda& params, int i, const ColumnInfo& described, const text::Variant& value, int connectionCharSet,
               const BlobWriter& writeBlob) {
    using Kind = text::Variant::Kind;
    // The parameter's own character set counts only for text parameters; for other types, or a
    // NONE text parameter, the connection's is used.
    const bool isText = described.type == SQL_TEXT || described.type == SQL_VARYING;
    const int textCharSet = isText && described.CharSet() != kCsNone ? described.CharSet() : connectionCharSet;
    switch (value.kind()) {
    case Kind::Empty:
    case Kind::Null:
        params.SetNull(i, described);
        return;
    case Kind::Bool:
        if (described.type == SQL_BOOLEAN)
            params.SetBool(i, value.toBool());
        else
            params.SetInt64(i, value.toBool() ? 1 : 0);
        return;
    default:
        break;
    }
    // Every remaining kind goes into a blob parameter as its string form, written as a new blob
    // whose id is bound.
    if (described.type == SQL_BLOB) {
        const std::string content = value.toString();
        const bool textBlob = described.subType == 1;
        params.SetBlobId(
            i, writeBlob(textBlob ? EncodeText(content, TextCharSet(described.CharSet(), connectionCharSet)) : content),
            described);
        return;
    }
    switch (value.kind()) {
    case Kind::Int:
        params.SetInt64(i, value.toInt());
        return;
    case Kind::Double:
        params.SetDouble(i, value.toDouble());
        return;
    case Kind::DateTime:
        params.SetTimestamp(i, value.toDateTime());
        return;
    case Kind::String: {
        // A negative character set is bound as NONE.
        const int cs = textCharSet < 0 ? kCsNone : textCharSet;
        // Text keeps the parameter's collation in the subtype's high byte.
        const int subType = isText ? ((described.subType & 0xFF00) | cs) : cs;
        params.SetText(i, EncodeText(value.toString(), cs), subType);
        return;
    }
    default:
        params.SetNull(i, described);
        return;
    }
}

} // namespace fb
