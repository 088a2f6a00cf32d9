#pragma once
// Values between the program and Firebird: a fetched column as a Variant,
// and a Variant bound to a statement parameter by the variant's kind.
#include "framework/db/FbSqlda.h"
#include "framework/text/Variant.h"

#include <functional>
#include <string>

namespace fb {

using BlobReader = std::function<std::string(ISC_QUAD)>;
using BlobWriter = std::function<ISC_QUAD(const std::string&)>;

// Text is decoded by the column's character set (a NONE column by the
// connection's); trimChar drops the blanks that pad CHAR columns. Integers
// give Int, scaled numerics and floating types Double, dates and times
// DateTime, BOOLEAN Bool, text blobs text and other blobs their bytes.
text::Variant DecodeColumn(const Sqlda& row, int i, int connectionCharSet, bool trimChar, const BlobReader& readBlob);

// Empty and Null bind SQL NULL; Bool a BOOLEAN (1 or 0 for other types); Int
// a BIGINT; Double a DOUBLE PRECISION; DateTime a TIMESTAMP; String text in
// the parameter's character set (the connection's for other types), or a
// new blob for a blob parameter. The server converts to the parameter's type.
void BindParam(Sqlda& params, int i, const ColumnInfo& described, const text::Variant& value, int connectionCharSet,
               const BlobWriter& writeBlob);

} // namespace fb
