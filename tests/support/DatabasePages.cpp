#include "tests/support/DatabasePages.h"

namespace testsupport {

namespace {
// Page types of the on-disk structure (the first byte of every page).
constexpr unsigned char kHeaderPage = 1;
constexpr unsigned char kTransactionInventoryPage = 3;
// The header page keeps the page size as a little-endian 16-bit number here.
constexpr size_t kPageSizeOffset = 16;
} // namespace

std::string DatabasePagesDiffer(const std::string& before, const std::string& after) {
    if (before.size() != after.size())
        return "sizes " + std::to_string(before.size()) + " and " + std::to_string(after.size());
    if (before.size() < kPageSizeOffset + 2)
        return before == after ? "" : "no database header";
    const size_t pageSize = static_cast<unsigned char>(before[kPageSizeOffset]) |
                            static_cast<size_t>(static_cast<unsigned char>(before[kPageSizeOffset + 1])) << 8;
    if (pageSize < 1024 || before.size() % pageSize != 0)
        return "page size " + std::to_string(pageSize);
    std::string differ;
    for (size_t at = 0; at < before.size(); at += pageSize) {
        const auto type = static_cast<unsigned char>(before[at]);
        if (type == kHeaderPage || type == kTransactionInventoryPage)
            continue;
        if (before.compare(at, pageSize, after, at, pageSize) != 0)
            differ += "page " + std::to_string(at / pageSize) + " (type " + std::to_string(type) + ") ";
    }
    return differ;
}

} // namespace testsupport
