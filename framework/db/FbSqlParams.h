#pragma once
// Named parameters in SQL text. Firebird's DSQL knows only positional "?"
// markers, so ":NAME" markers are replaced and their names kept in order.
#include <string>
#include <vector>

namespace fb {

struct ParsedSql {
    std::string sql;                // the text with each ":NAME" replaced by "?"
    std::vector<std::string> names; // one per marker, in text order, without the colon
};

// A marker is ":" followed by letters (any script), digits, "_" or "$".
// String literals (q'{...}' ones too), quoted identifiers and comments are
// left as they are; a "?" in the text is a marker without a name. PSQL bodies keep their ":name"
// variables: the definition of a procedure, trigger, function or package
// has no markers, and EXECUTE BLOCK has them only in its list before AS.
ParsedSql ParseNamedParams(const std::string& sql);

} // namespace fb
