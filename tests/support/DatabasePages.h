#pragma once
// Whether two copies of a Firebird database file hold the same pages. Every
// attachment advances counters on the header page and the transaction
// inventory pages (next transaction, attachment id, transaction states), so
// those pages are left out; every other page must match byte for byte.
#include <string>

namespace testsupport {

// Empty when the files' bytes are the same size and equal on every page but
// the header and transaction inventory pages; otherwise what differs.
std::string DatabasePagesDiffer(const std::string& before, const std::string& after);

} // namespace testsupport
