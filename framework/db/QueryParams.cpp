/*
 * Maps a parameter name such as X12 to a 0-based value index by skipping its first code point and
 * reading the rest as a decimal number, so X12 gives 11.
 */
#include "framework/db/QueryParams.h"

#include "framework/text/TextUtils.h"
#include "framework/text/Unicode.h"

size_t QueryParamIndex(const std::string& paramName, size_t count, const std::string& sql) {
    size_t afterFirst = 0;
    if (!paramName.empty()) text::NextCodePoint(paramName, afterFirst);
    const std::string digits = paramName.substr(afterFirst);
    if (!text::IsDigits(digits))
        throw EQueryParamError("Некорректное имя параметра " + paramName + " в запросе " + sql);
    // More digits than any count can reach are out of range, not an overflow.
    const size_t significant = digits.find_first_not_of('0');
    // Leading zeros are dropped first, so X007 gives 7 and index 6; more than nine significant
    // digits give 0, which the range check then rejects.
    const std::string number = significant == std::string::npos ? "0" : digits.substr(significant);
    const size_t n = number.size() > 9 ? 0 : std::stoul(number);
    if (n < 1 || n > count) throw EQueryParamError("Не удается найти параметр " + paramName + " в запросе " + sql);
    return n - 1;
}
