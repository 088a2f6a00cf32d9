// The port of firebird.conf: what is read, and the file byte for byte after
// the port is set.
#include "converter/servers/FirebirdConf.h"

#include "framework/text/CodePage.h"

#include <gtest/gtest.h>

namespace {

// One row: the file text, what ReadPort finds in it, the port given to WithPort, and the exact
// bytes WithPort must return.
struct ConfCase {
    const char* name;
    std::string before;
    // Empty when the file has no active line, only a commented or missing one.
    std::string read; // the port read from before
    std::string port; // the port set
    std::string after;
};

// A non-ASCII comment ending in CRLF, to show such bytes pass through unchanged.
const std::string kCyrillic = "# Сервер склада, порт ниже\r\n";

// In these rows a replaced or appended line is always written as "RemoteServicePort = N", dropping
// indentation, blanks and trailing comments, while every other byte stays; an appended line takes
// the file's own line ending, or "\n" when it has none.
const ConfCase kCases[] = {
    {"DefaultLineOnlyIsReplacedInPlace", "A = 1\n#RemoteServicePort = 3050\nB = 2\n", "", "3051",
     "A = 1\nRemoteServicePort = 3051\nB = 2\n"},
    {"3050WritesTheDefaultLineBack", "A = 1\nRemoteServicePort = 3051\nB = 2\n", "3051", "3050",
     "A = 1\n#RemoteServicePort = 3050\nB = 2\n"},
    {"ActiveLineOnTheFirstLine", "RemoteServicePort = 3051\r\nA = 1\r\n", "3051", "3052",
     "RemoteServicePort = 3052\r\nA = 1\r\n"},
    {"TwoActiveLinesTheFirstCounts", "RemoteServicePort = 3051\nRemoteServicePort = 3053\n", "3051", "3052",
     "RemoteServicePort = 3052\nRemoteServicePort = 3053\n"},
    {"NoBlanksAroundTheEqualsSign", "RemoteServicePort=3051\n", "3051", "3052", "RemoteServicePort = 3052\n"},
    {"ATrailingCommentIsNotPartOfThePort", "RemoteServicePort = 3051 # moved\n", "3051", "3052",
     "RemoteServicePort = 3052\n"},
    {"AnIndentedLineIsReplacedWhole", "  \tRemoteServicePort = 3051  \n", "3051", "3052", "RemoteServicePort = 3052\n"},
    {"TheActiveLineWinsOverTheCommentedOne", "#RemoteServicePort = 3050\nX = 1\nRemoteServicePort = 3055\n", "3055",
     "3056", "#RemoteServicePort = 3050\nX = 1\nRemoteServicePort = 3056\n"},
    {"TheLastCommentedLineIsReplaced", "#RemoteServicePort = 3050\nX = 1\n#RemoteServicePort = 3060\nY = 2\n", "",
     "3051", "#RemoteServicePort = 3050\nX = 1\nRemoteServicePort = 3051\nY = 2\n"},
    {"ACommentWithABlankIsLeftAndTheLineAppended", "# RemoteServicePort = 3051\nA = 1\n", "", "3052",
     "# RemoteServicePort = 3051\nA = 1\nRemoteServicePort = 3052\n"},
    {"AppendedWithTheFilesOwnLineEnding", "A = 1\r\nB = 2", "", "3052",
     "A = 1\r\nB = 2\r\nRemoteServicePort = 3052\r\n"},
    {"AppendedToAFileWithoutLineEnding", "A = 1", "", "3052", "A = 1\nRemoteServicePort = 3052\n"},
    {"AnEmptyFileGetsTheLine", "", "", "3052", "RemoteServicePort = 3052\n"},
    {"MixedEndingsAndNonAsciiStayByteForByte",
     kCyrillic + "RemoteServicePort = 3051\nDatabaseAccess = Full\r# конец\rLast = 1", "3051", "3052",
     kCyrillic + "RemoteServicePort = 3052\nDatabaseAccess = Full\r# конец\rLast = 1"},
    {"AByteOrderMarkStaysInFront", "\xEF\xBB\xBFRemoteServicePort = 3051\r\n", "3051", "3052",
     "\xEF\xBB\xBFRemoteServicePort = 3052\r\n"},
    // Without "=" the line is no setting to read, yet it is the one replaced.
    {"ALineWithoutEqualsIsNotReadButReplaced", "RemoteServicePort 3051\n", "", "3052", "RemoteServicePort = 3052\n"},
};

// Lets gtest name a failing row by its name rather than dumping its strings.
void PrintTo(const ConfCase& c, std::ostream* os) { *os << c.name; }

class FirebirdConfTable : public testing::TestWithParam<ConfCase> {};

// Each row checks reading, rewriting, and reading the rewritten text back.
TEST_P(FirebirdConfTable, ReadsAndRewritesByteForByte) {
    const ConfCase& c = GetParam();
    EXPECT_EQ(fbconf::ReadPort(c.before), c.read);
    const std::string after = fbconf::WithPort(c.before, c.port);
    EXPECT_EQ(after, c.after);
    // Reading the result gives the port just set, except 3050: WithPort writes it as the commented
    // default line "#RemoteServicePort = 3050", which ReadPort reports as "".
    EXPECT_EQ(fbconf::ReadPort(after), c.port == "3050" ? "" : c.port);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirebirdConfTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConfCase>& info) { return std::string(info.param.name); });

TEST(FirebirdConf, TheDefaultPortRoundTripsToTheOriginalFile) {
    const std::string original = "A = 1\r\n#RemoteServicePort = 3050\r\nB = 2\r\n";
    // Setting 3051 and then 3050 restores the original bytes, CRLF endings included, because 3050
    // puts the commented default line back where the active one was.
    EXPECT_EQ(fbconf::WithPort(fbconf::WithPort(original, "3051"), "3050"), original);
}

// The Windows build reads the file in 866 and writes the new line in 1251:
// the other lines keep their 866 bytes.
TEST(FirebirdConf, TheWindowsCodePagesLeaveOtherLinesAlone) {
    using text::CodePage;
    // The comment's bytes are in CP866; the expected result reuses them unchanged.
    const std::string comment = text::Encode("# Порт сервера склада\r\n", CodePage::Cp866);
    const std::string before = comment + "RemoteServicePort = 3051\r\n";
    EXPECT_EQ(fbconf::ReadPort(before, CodePage::Cp866), "3051");
    // The new line is written in CP1251, but it is ASCII, so its bytes are the same as in the
    // plain string.
    EXPECT_EQ(fbconf::WithPort(before, "3052", CodePage::Cp866, CodePage::Cp1251),
              comment + "RemoteServicePort = 3052\r\n");
}

TEST(FirebirdConf, OnlyPortsFrom1To65535AreTaken) {
    const struct {
        const char* text;
        // Empty or blank text gives the default 3050; blanks around the digits and leading zeros
        // are dropped; a sign, inner blanks, extra characters, overflow or a line break are
        // refused.
        const char* port; // nullptr: refused
    } cases[] = {
        {"", "3050"},         {"  ", "3050"},     {"3051", "3051"},
        {" 3051 ", "3051"},   {"03051", "3051"},  {"1", "1"},
        {"65535", "65535"},   {"0", nullptr},     {"65536", nullptr},
        {"-1", nullptr},      {"+3051", nullptr}, {"30 51", nullptr},
        {"3051;x", nullptr},  {"abc", nullptr},   {"99999999999999999999", nullptr},
        {"3051\n#", nullptr},
    };
    for (const auto& c : cases) {
        // The sentinel shows that a refused text leaves the output argument untouched.
        std::string port = "unchanged";
        EXPECT_EQ(fbconf::NormalPort(c.text, port), c.port != nullptr) << '"' << c.text << '"';
        EXPECT_EQ(port, c.port != nullptr ? c.port : "unchanged") << '"' << c.text << '"';
    }
}

} // namespace
