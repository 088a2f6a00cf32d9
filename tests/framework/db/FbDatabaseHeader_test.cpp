// The header of files that are no real database: what a header reader must
// refuse, and the GUID item that only newer on-disk structures carry (made
// by hand: Firebird 3, the only engine here, writes none).
#include "framework/db/FbDatabaseHeader.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Structure 13 keeps its items from byte 128, structure 12 from byte 132.
TEST(FbDatabaseHeader, ReadsTheCreationStampAndTheGuidItemOfEachStructure) {
    TempDir dir;
    const std::string file = dir.path() + "/base.fdb";
    // 61387 days after 17.11.1858 is 13.12.2026; 8:53:52.8640.
    const std::string guid("\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16);
    // A fake header page with a GUID item is read as structure 13.1 with 1024-byte pages.
    WriteBytes(file, FakeDatabaseHeader(61387, 320328640, guid, std::string(3000, 'x')));

    fb::DatabaseHeader header;
    std::string error;
    ASSERT_TRUE(fb::ReadDatabaseHeader(file, header, error)) << error;
    EXPECT_EQ(header.odsMajor, 13);
    EXPECT_EQ(header.odsMinor, 1);
    EXPECT_EQ(header.pageSize, 1024);
    // The creation stamp is formatted as day.month.year with four fractional digits for the
    // seconds.
    EXPECT_EQ(header.created, "13.12.2026 08:53:52.8640");
    EXPECT_EQ(header.guid, "{00112233-4455-6677-8899-AABBCCDDEEFF}");
    // Identity joins the stamp and the GUID with one space.
    EXPECT_EQ(header.Identity(), "13.12.2026 08:53:52.8640 {00112233-4455-6677-8899-AABBCCDDEEFF}");

    // Without a GUID the fake page is structure 12.0. The guid stays empty, and Identity is the
    // stamp alone with no trailing space.
    WriteBytes(file, FakeDatabaseHeader(61387, 320328640));
    ASSERT_TRUE(fb::ReadDatabaseHeader(file, header, error)) << error;
    EXPECT_EQ(header.odsMajor, 12);
    EXPECT_EQ(header.odsMinor, 0);
    EXPECT_EQ(header.guid, "");
    EXPECT_EQ(header.Identity(), "13.12.2026 08:53:52.8640");
}

struct NotADatabase {
    const char* name;
    std::string bytes;
    const char* says;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const NotADatabase& c, std::ostream* os) { *os << c.name; }

class FbDatabaseHeaderRefuses : public testing::TestWithParam<NotADatabase> {};

TEST_P(FbDatabaseHeaderRefuses, AFileWithoutADatabaseHeader) {
    TempDir dir;
    const std::string file = dir.path() + "/base.fdb";
    WriteBytes(file, GetParam().bytes);
    fb::DatabaseHeader header;
    std::string error;
    EXPECT_FALSE(fb::ReadDatabaseHeader(file, header, error));
    // Each refusal names the file and a reason, and leaves Identity empty.
    EXPECT_EQ(error, "Файл " + file + " не является базой данных Firebird: " + GetParam().says);
    EXPECT_EQ(header.Identity(), "");
}

std::string WithOds(unsigned ods) {
    std::string page = FakeDatabaseHeader(1, 1);
    // The ODS word is written low byte first at bytes 18 and 19. With the top bit set, the
    // expected message still names 14.
    page[18] = static_cast<char>(ods & 0xFF);
    page[19] = static_cast<char>(ods >> 8);
    return page;
}

// A 600-byte prefix of a real page fails the same way as plain text, with no header page. Test
// names come from each case's name.
INSTANTIATE_TEST_SUITE_P(
    Files, FbDatabaseHeaderRefuses,
    testing::Values(NotADatabase{"Text", std::string(2000, 'S'), "нет страницы заголовка"},
                    NotADatabase{"CutShort", FakeDatabaseHeader(1, 1).substr(0, 600), "нет страницы заголовка"},
                    NotADatabase{"AnUnknownStructure", WithOds(0x8000 | 14), "неизвестная версия структуры ODS 14"}),
    [](const testing::TestParamInfo<NotADatabase>& info) { return std::string(info.param.name); });

TEST(FbDatabaseHeader, AMissingFileIsAReadError) {
    fb::DatabaseHeader header;
    std::string error;
    EXPECT_FALSE(fb::ReadDatabaseHeader("/nonexistent/base.fdb", header, error));
    // rfind at position 0 checks that the error starts with this text; the system's reason follows
    // it.
    EXPECT_EQ(error.rfind("Ошибка чтения файла /nonexistent/base.fdb: ", 0), 0u) << error;
}

} // namespace
