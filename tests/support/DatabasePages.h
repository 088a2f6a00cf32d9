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
// laid out as the engines write it, stamped as created on `days` after
// 17.11.1858 at `time` ten-thousandths of a second. With guid (16 bytes) it
// is on-disk structure 13 (Firebird 4 and 5) with a database GUID item
// behind a sweep-interval item, the items from byte 128; without, structure
// 12 (Firebird 3) with the sweep-interval item alone, from byte 132. Then
// `tail` as the rest of the file. No engine can open it.
std::string FakeDatabaseHeader(int32_t days, uint32_t time, const std::string& guid = "",
                               const std::string& tail = "");

} // namespace testsupport
