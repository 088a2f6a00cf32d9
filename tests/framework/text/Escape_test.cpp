#include "framework/text/Escape.h"

#include <gtest/gtest.h>

namespace {

using text::EscapeControls;
using text::LineBreaks;

struct Case {
    const char* name;
    std::string in;
    std::string escaped; // LineBreaks::Escape
    std::string kept;    // LineBreaks::Keep
};

class EscapeCases : public testing::TestWithParam<Case> {};

TEST_P(EscapeCases, ControlCharactersBecomeVisible) {
    const Case& c = GetParam();
    EXPECT_EQ(EscapeControls(c.in), c.escaped);
    EXPECT_EQ(EscapeControls(c.in, LineBreaks::Keep), c.kept);
}

// The name field becomes each test's suffix through the lambda; "LfCr" shows that LF then CR is no
// kept pair and is escaped in both modes.
INSTANTIATE_TEST_SUITE_P(
    Text, EscapeCases,
    testing::Values(Case{"Plain", "C:\\Tovan\\База 1.fdb", "C:\\Tovan\\База 1.fdb", "C:\\Tovan\\База 1.fdb"},
                    Case{"LineFeed", "a\nb", "a\\nb", "a\\nb"}, Case{"CarriageReturn", "a\rb", "a\\rb", "a\\rb"},
                    Case{"CrLf", "a\r\nb", "a\\r\\nb", "a\r\nb"}, Case{"LfCr", "a\n\rb", "a\\n\\rb", "a\\n\\rb"},
                    Case{"CrAtTheEnd", "a\r", "a\\r", "a\\r"}, Case{"Tab", "a\tb", "a\tb", "a\tb"},
                    Case{"OtherControls", std::string("a\x00\x1B[1m\x7F", 7), "a\\x00\\x1B[1m\\x7F",
                         "a\\x00\\x1B[1m\\x7F"},
                    Case{"UnicodeSeparators",
                         "a\xC2\x85"
                         "b\xE2\x80\xA8"
                         "c\xE2\x80\xA9"
                         "d",
                         "a\\u0085b\\u2028c\\u2029d", "a\\u0085b\\u2028c\\u2029d"},
                    Case{"C1Controls", "a\xC2\x9B" "1m\xC2\x80", "a\\u009B1m\\u0080", "a\\u009B1m\\u0080"},
                    Case{"OtherTwoAndThreeByteCharacters", "ä\xC2\xA0€", "ä\xC2\xA0€", "ä\xC2\xA0€"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
