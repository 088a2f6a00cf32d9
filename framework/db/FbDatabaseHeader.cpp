#include "framework/db/FbDatabaseHeader.h"

#include "framework/platform/SystemErrorText.h"
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace fb {

namespace {

// The header page's layout (little-endian, as the engines here write it).
constexpr size_t kPageTypeAt = 0;
constexpr unsigned char kHeaderPageType = 1;
constexpr size_t kPageSizeAt = 16;
constexpr size_t kOdsVersionAt = 18;
constexpr size_t kCreationDateAt = 44; // ISC_DATE, then ISC_TIME
constexpr size_t kOdsMinorAt = 64;     // from structure 12 on
constexpr size_t kHeaderEndAt = 66;
// Structures 12 and 13 keep variable items from the end of the fixed part
// to the header's end: a kind byte, a length byte, the data. Structure 13
// dropped the fixed part's 4-byte "last page to crypt" of structure 12.
constexpr size_t kVariableDataAt12 = 132;
constexpr size_t kVariableDataAt13 = 128;
constexpr unsigned char kItemEnd = 0;
constexpr unsigned char kItemDatabaseGuid = 10;
constexpr size_t kGuidSize = 16;
// Firebird sets this bit on the structure's version; InterBase does not.
constexpr unsigned kFirebirdOdsFlag = 0x8000;
constexpr int kOldestOds = 10;
constexpr int kNewestOds = 13;
constexpr int kMinPageSize = 1024;
constexpr int kMaxPageSize = 32768;

unsigned U16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

uint32_t U32(const std::string& b, size_t at) {
    return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// ISC_DATE counts days from 17.11.1858, ISC_TIME ten-thousandths of a second.
std::string Stamp(int32_t days, uint32_t time) {
    using namespace std::chrono;
    const year_month_day day{sys_days{year{1858} / November / 17} + std::chrono::days{days}};
    char text[40];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d %02u:%02u:%02u.%04u", static_cast<unsigned>(day.day()),
                  static_cast<unsigned>(day.month()), static_cast<int>(day.year()), time / 36000000,
                  time / 600000 % 60, time / 10000 % 60, time % 10000);
    return text;
}

// A GUID as Windows writes it: the first three groups little-endian.
std::string GuidText(const std::string& b, size_t at) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-", U32(b, at), U16(b, at + 4), U16(b, at + 6));
    std::string out = text;
    for (size_t i = 8; i < kGuidSize; ++i) {
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned char>(b[at + i]));
        out += text;
        if (i == 9)
            out += "-";
    }
    return out + "}";
}

} // namespace

bool ReadDatabaseHeader(const std::string& file, DatabaseHeader& header, std::string& error) {
    header = DatabaseHeader{};
    std::string page;
    std::error_code ec;
    if (!platform::ReadFileBytes(file, page, ec, kMaxPageSize)) {
        error = "Ошибка чтения файла " + file + ": " + platform::SystemErrorText(ec);
        return false;
    }
    const std::string notDatabase = "Файл " + file + " не является базой данных Firebird: ";
    if (page.size() < kMinPageSize || static_cast<unsigned char>(page[kPageTypeAt]) != kHeaderPageType) {
        error = notDatabase + "нет страницы заголовка";
        return false;
    }
    const int pageSize = static_cast<int>(U16(page, kPageSizeAt));
    // A 32 KB page reads as 0 in 16 bits on the oldest structures; none here has it.
    if (pageSize < kMinPageSize || pageSize > kMaxPageSize || (pageSize & (pageSize - 1)) != 0 ||
        page.size() < static_cast<size_t>(pageSize)) {
        error = notDatabase + "размер страницы " + std::to_string(pageSize);
        return false;
    }
    const unsigned ods = U16(page, kOdsVersionAt);
    const int major = static_cast<int>(ods & ~kFirebirdOdsFlag);
    if (major < kOldestOds || major > kNewestOds) {
        error = notDatabase + "неизвестная версия структуры ODS " + std::to_string(major);
        return false;
    }
    header.pageSize = pageSize;
    header.odsMajor = major;
    header.created = Stamp(static_cast<int32_t>(U32(page, kCreationDateAt)), U32(page, kCreationDateAt + 4));
    if (major < 12)
        return true;
    header.odsMinor = static_cast<int>(U16(page, kOdsMinorAt));
    const size_t end = std::min<size_t>(U16(page, kHeaderEndAt), static_cast<size_t>(pageSize));
    for (size_t at = major >= 13 ? kVariableDataAt13 : kVariableDataAt12; at + 2 <= end && page[at] != kItemEnd;) {
        const auto kind = static_cast<unsigned char>(page[at]);
        const size_t length = static_cast<unsigned char>(page[at + 1]);
        if (at + 2 + length > end)
            break;
        if (kind == kItemDatabaseGuid && length == kGuidSize)
            header.guid = GuidText(page, at + 2);
        at += 2 + length;
    }
    return true;
}

} // namespace fb
