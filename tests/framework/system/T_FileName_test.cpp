/*
 * Tests the path-string helpers of T_FileName, each of which takes a platform::PathStyle, so
 * Windows and POSIX rules are both checked on any host. Most one-argument helpers run as a
 * value-parameterised table of name, function pointer, style, input and expected output. Helpers
 * with more arguments, the time-stamped backup name and expansion against a program folder have
 * tests of their own. No test touches the file system: each result depends only on the strings
 * given.
 */
#include "framework/system/T_FileName.h"

#include <gtest/gtest.h>
#include <regex>

using Style = platform::PathStyle;
// Short aliases keep each table row on one line; W selects backslash separators and drive letters,
// P selects forward slashes.
constexpr Style W = Style::Windows;
constexpr Style P = Style::Posix;

TEST(FileName, Quotes) {
    // A lone quote character is not a quoted name, since an opening and a closing quote are both
    // needed; blanks and tabs around the pair are ignored.
    EXPECT_FALSE(T_FileName::QuoteIs("\""));
    EXPECT_TRUE(T_FileName::QuoteIs("\"\""));
    EXPECT_TRUE(T_FileName::QuoteIs("  \"C:\\a b\"\t"));
    // Blanks outside the quotes go with the quotes, while blanks inside are kept; an unquoted name
    // comes back untouched, including its outer blanks.
    EXPECT_EQ(T_FileName::QuoteDel("  \" a b \"  "), " a b ");
    EXPECT_EQ(T_FileName::QuoteDel("  a b  "), "  a b  ");
    // An already quoted name gets no second pair, while even an empty name is wrapped.
    EXPECT_EQ(T_FileName::QuoteIns("\"x\""), "\"x\"");
    EXPECT_EQ(T_FileName::QuoteIns(""), "\"\"");
}

// One table row: fn is called with in and style and must return out; name labels the row in the
// test name and in failure output.
struct OneArgCase {
    const char* name;
    std::string (*fn)(const std::string&, Style);
    Style style;
    const char* in;
    const char* out;
};

// GoogleTest finds this overload by argument lookup, so failures show the call, such as
// FolderSlejDel(/x//), instead of the raw bytes of the struct.
void PrintTo(const OneArgCase& c, std::ostream* os) { *os << c.name << "(" << c.in << ")"; }

class FileNameOneArg : public testing::TestWithParam<OneArgCase> {};

TEST_P(FileNameOneArg, Gives) {
    const auto& c = GetParam();
    EXPECT_EQ(c.fn(c.in, c.style), c.out) << c.name << "(" << c.in << ")";
}

// Function names repeat across rows and GoogleTest needs unique test names, so the generator
// appends the row index, as in FolderSlejIns_1. FolderSlejDel drops only one trailing separator, a
// dot in a folder name is never taken as the extension, and FileNameBackup returns a name without
// extension unchanged.
INSTANTIATE_TEST_SUITE_P(
    WindowsAndPosix, FileNameOneArg,
    testing::Values(
        OneArgCase{"FolderSlejIns", T_FileName::FolderSlejIns, W, "", ""},
        OneArgCase{"FolderSlejIns", T_FileName::FolderSlejIns, W, "\"C:\\x\"", "C:\\x\\"},
        OneArgCase{"FolderSlejIns", T_FileName::FolderSlejIns, P, "/x", "/x/"},
        OneArgCase{"FolderSlejDel", T_FileName::FolderSlejDel, W, "C:\\x\\\\", "C:\\x\\"},
        OneArgCase{"FolderSlejDel", T_FileName::FolderSlejDel, P, "/x//", "/x/"},
        OneArgCase{"ExtractDrive", T_FileName::ExtractDrive, W, "\\\\srv\\share\\f", "\\\\srv\\share"},
        OneArgCase{"ExtractDrive", T_FileName::ExtractDrive, W, "D:\\a", "D:"},
        OneArgCase{"ExtractDrive", T_FileName::ExtractDrive, W, "\\a", ""},
        OneArgCase{"ExtractDrive", T_FileName::ExtractDrive, P, "/srv/share/f", ""},
        OneArgCase{"ExtractFileFolder", T_FileName::ExtractFileFolder, W, "C:x.fdb", "C:"},
        OneArgCase{"ExtractFileFolder", T_FileName::ExtractFileFolder, W, "C:\\db\\x.fdb", "C:\\db\\"},
        OneArgCase{"ExtractFileFolder", T_FileName::ExtractFileFolder, P, "/db/x.fdb", "/db/"},
        OneArgCase{"ExtractFileFolder", T_FileName::ExtractFileFolder, P, "x.fdb", ""},
        OneArgCase{"ExtractFileNameExt", T_FileName::ExtractFileNameExt, W, "C:\\db\\x.fdb", "x.fdb"},
        OneArgCase{"ExtractFileNameExt", T_FileName::ExtractFileNameExt, P, "/db/x.fdb", "x.fdb"},
        OneArgCase{"ExtractFileExt", T_FileName::ExtractFileExt, W, "C:\\a.b\\c", ""},
        OneArgCase{"ExtractFileExt", T_FileName::ExtractFileExt, P, "/a.b/c", ""},
        OneArgCase{"ExtractFileExt", T_FileName::ExtractFileExt, P, "/a/c.tar.gz", ".gz"},
        OneArgCase{"ExtractFileName", T_FileName::ExtractFileName, W, "C:\\a.b\\c.fdb", "c"},
        OneArgCase{"ExtractFileName", T_FileName::ExtractFileName, P, "/a.b/c.fdb", "c"},
        OneArgCase{"ExtractParentFolder", T_FileName::ExtractParentFolder, W, "C:\\a\\b\\", "C:\\a\\"},
        OneArgCase{"ExtractParentFolder", T_FileName::ExtractParentFolder, P, "/a/b", "/a/"},
        OneArgCase{"Norm", T_FileName::Norm, W, ".\\a", "a"},
        OneArgCase{"Norm", T_FileName::Norm, W, "..\\a", "..\\a"},
        OneArgCase{"Norm", T_FileName::Norm, W, "C:\\a\\b\\..\\..\\c", "C:\\c"},
        OneArgCase{"Norm", T_FileName::Norm, W, "C:\\a\\b\\..", "C:\\a\\"},
        OneArgCase{"Norm", T_FileName::Norm, W, "\"D:\\a\\.\\b\"", "D:\\a\\b"},
        OneArgCase{"Norm", T_FileName::Norm, W, "C:\\a\\..\\..\\..\\b", "C:\\b"},
        OneArgCase{"Norm", T_FileName::Norm, W, "\\\\srv\\share\\..\\x", "\\\\srv\\share\\x"},
        OneArgCase{"Norm", T_FileName::Norm, P, "./a", "a"},
        OneArgCase{"Norm", T_FileName::Norm, P, "../a", "../a"},
        OneArgCase{"Norm", T_FileName::Norm, P, "/a/b/../../c", "/c"},
        OneArgCase{"Norm", T_FileName::Norm, P, "/a/b/..", "/a/"},
        OneArgCase{"Norm", T_FileName::Norm, P, "/a/./b", "/a/b"},
        OneArgCase{"Norm", T_FileName::Norm, P, "/a/../../etc", "/../etc"},
        OneArgCase{"FileNameNew", T_FileName::FileNameNew, W, "C:\\db\\base.fdb", "C:\\db\\base_new.fdb"},
        OneArgCase{"FileNameNew", T_FileName::FileNameNew, P, "/db/base.fdb", "/db/base_new.fdb"},
        OneArgCase{"FileNameBackup", T_FileName::FileNameBackup, W, "C:\\db\\base", "C:\\db\\base"},
        OneArgCase{"FileNameBackup", T_FileName::FileNameBackup, P, "/db.d/base", "/db.d/base"}),
    [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.index); });

TEST(FileName, SuffixGoesBeforeTheExtensionOfTheNamePartOnly) {
    // A folder whose name looks like the extension must not receive the suffix:
    // the renamed database would otherwise land in another folder.
    EXPECT_EQ(T_FileName::FileNameAddSuf("D:\\x.FDB\\y.fdb", "_1", W), "D:\\x.FDB\\y_1.fdb");
    EXPECT_EQ(T_FileName::FileNameAddSuf("/x.FDB/y.fdb", "_1", P), "/x.FDB/y_1.fdb");
    // Cyrillic names and spaces pass through byte for byte, and the letter case of the extension
    // is kept.
    EXPECT_EQ(T_FileName::FileNameAddSuf("/База данных/Склад.FDB", "_clone", P), "/База данных/Склад_clone.FDB");
    // When the name part has no extension, as in /a.d/b, ChangeFileExt appends the new one and
    // leaves the ".d" of the folder alone.
    EXPECT_EQ(T_FileName::ChangeFileExt("/a/b.fdb", ".log", P), "/a/b.log");
    EXPECT_EQ(T_FileName::ChangeFileExt("/a.d/b", ".log", P), "/a.d/b.log");
}

TEST(FileName, BackupNameCarriesTheTimeStamp) {
    const std::string name = T_FileName::FileNameBackup("C:\\db\\base.fdb", W);
    // The regex checks only the shape of the stamp, eight digits and six digits before the
    // extension, because the digits depend on when the test runs.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(C:\\db\\base_\d{8}_\d{6}\.fdb)"))) << name;
}

// An empty name gives the base folder itself, a relative name is appended to it, ".." climbs out
// of it, and quotes are removed before the result is normalised.
TEST(FileName, ExpandAgainstTheProgramFolder) {
    const std::string win = "C:\\Tovan\\Convertor\\";
    struct Case {
        const char* in;
        const char* out;
    } windows[] = {
        {"", "C:\\Tovan\\Convertor\\"},
        {"Temp\\a.txt", "C:\\Tovan\\Convertor\\Temp\\a.txt"},
        {"\\x\\y", "C:\\x\\y"},
        {"..\\tovan.xml", "C:\\Tovan\\tovan.xml"},
        {"\"D:\\a\\.\\b\"", "D:\\a\\b"},
    };
    // On Windows a name starting with a backslash is root-relative, so it takes only the drive of
    // the base: \x\y becomes C:\x\y.
    for (const auto& c : windows)
        EXPECT_EQ(T_FileName::ExpandFrom(c.in, win, W), c.out) << c.in;

    const std::string posix = "/opt/Tovan/Convertor/";
    Case posixCases[] = {
        {"", "/opt/Tovan/Convertor/"},
        {"Temp/a.txt", "/opt/Tovan/Convertor/Temp/a.txt"},
        {"/x/y", "/x/y"},
        {"../tovan.xml", "/opt/Tovan/tovan.xml"},
        {"\"/a/./b\"", "/a/b"},
    };
    // POSIX has no drive, so an absolute name such as /x/y replaces the base entirely.
    for (const auto& c : posixCases)
        EXPECT_EQ(T_FileName::ExpandFrom(c.in, posix, P), c.out) << c.in;
}
