#pragma once
// Whether two copies of a Firebird database file hold the same pages. Every
// attachment advances counters on the header page and the transaction
// inventory pages (next transaction, attachment id, transaction states), so
// those pages are left out; every other page must match byte for byte.
#include <cstdint>
#include <string>

namespace testsupport {

// Empty when the files' bytes are the same size and equal on every page but
// the header and transaction inventory pages; otherwise what differs.
std::string DatabasePagesDiffer(const std::string& before, const std::string& after);

// A fake database file for what reads only the header page: a 1 KB header
// of on-disk structure 12 stamped as created on `days` after 17.11.1858 at
// `time` ten-thousandths of a second, with a database GUID item when guid
// (16 bytes) is given, behind a sweep-interval item; then `tail` as the rest
// of the file. No engine can open it.
std::string FakeDatabaseHeader(int32_t days, uint32_t time, const std::string& guid = "",
                               const std::string& tail = "");

} // namespace testsupport
