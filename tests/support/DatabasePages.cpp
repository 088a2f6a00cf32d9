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

std::string FakeDatabaseHeader(int32_t days, uint32_t time, const std::string& guid, const std::string& tail) {
    // Only structure 13 (Firebird 4 and 5) carries the GUID; its fixed part
    // lost the 4-byte "last page to crypt" of structure 12 (Firebird 3), so
    // its variable items begin at 128 rather than 132.
    const bool ods13 = !guid.empty();
    const size_t itemsAt = ods13 ? 128 : 132;
    std::string page(1024, '\0');
    auto put16 = [&](size_t at, unsigned v) {
        page[at] = static_cast<char>(v & 0xFF);
        page[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    page[0] = static_cast<char>(kHeaderPage);
    put16(kPageSizeOffset, 1024);
    put16(18, 0x8000 | (ods13 ? 13 : 12)); // a Firebird structure
    put32(20, 3);                          // page of RDB$PAGES
    put32(36, 41);                         // next transaction
    put32(44, static_cast<uint32_t>(days));
    put32(48, time);
    put32(52, 17);                         // next attachment
    put16(64, ods13 ? 1 : 0);              // minor version: Firebird 5 writes 13.1
    put32(68, 2048);                       // page buffers
    // The last fields of the fixed part, the high words of the attachment
    // and transaction counters, right before the items: a reader that starts
    // a few bytes early meets them, not an item.
    put32(itemsAt - 12, 0x01010101);
    put32(itemsAt - 8, 0x01010101);
    put32(itemsAt - 4, 0x01010101);
    std::string items = std::string("\x04\x04", 2) + std::string("\x20\x4e\0\0", 4); // sweep interval 20000
    if (ods13)
        items += std::string(1, '\x0a') + static_cast<char>(guid.size()) + guid;
    page.replace(itemsAt, items.size(), items);
    put16(66, static_cast<unsigned>(itemsAt + items.size()));
    return page + tail;
}

} // namespace testsupport
