#pragma once
// The query helpers' parameter naming: one character of any kind and a
// decimal number n; the parameter takes the value at position n-1. A value
// may serve several parameters; values no parameter names are ignored.
#include "framework/text/Variant.h"

#include <stdexcept>
#include <string>
#include <vector>

class EQueryParamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value index (0-based) a parameter name picks from count values.
// Throws EQueryParamError naming the parameter and the SQL text.
size_t QueryParamIndex(const std::string& paramName, size_t count, const std::string& sql);

// Statement: a TpFIBQuery or TpFIBDataSet (ParamCount, ParamName, SetParam).
template <typename Statement>
void BindParamsByNumber(Statement& statement, const std::vector<text::Variant>& values, const std::string& sql) {
    for (int i = 0; i < statement.ParamCount(); ++i)
        statement.SetParam(i, values[QueryParamIndex(statement.ParamName(i), values.size(), sql)]);
}
