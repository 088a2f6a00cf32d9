/*
 * Tests the text helpers: splitting delimited text and lines, case-insensitive search, URL
 * encoding, UTF-8 character-based slicing and writing, CP866 conversion, reading a whole stream,
 * date parsing and the switchable translation dictionary. Most positions and indexes here are
 * 1-based, and an out-of-range or empty request gives an empty string or 0 rather than an error.
 */
#include "framework/text/TextUtils.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace text;

TEST(TextUtils, IsDigits) {
    EXPECT_FALSE(IsDigits(""));
    EXPECT_TRUE(IsDigits("0123"));
    EXPECT_FALSE(IsDigits("12a"));
    // Only ASCII 0 to 9 count, so digits of other scripts give false.
    EXPECT_FALSE(IsDigits("١٢")); // Arabic-Indic digits
}

TEST(TextUtils, PartsOfADelimitedText) {
    const std::string s = "a,b,,c";
    EXPECT_EQ(PartCount(s, ","), 4);
    struct Case {
        int index;
        const char* part;
    } cases[] = {{0, ""}, {1, "a"}, {2, "b"}, {3, ""}, {4, "c"}, {5, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPart(c.index, s, ","), c.part) << c.index;
    // An empty text still holds one empty part.
    EXPECT_EQ(PartCount("", ","), 1);
    // An empty delimiter splits at CR LF line breaks.
    EXPECT_EQ(PartCount("l1\r\nl2\r\nl3", ""), 3);
    EXPECT_EQ(GetPart(2, "l1\r\nl2\r\nl3", ""), "l2");
    // The delimiter matches regardless of case, so "AND" and "and" both split, giving x, y, z.
    EXPECT_EQ(GetPart(2, "xANDyandz", "and"), "y");
}

TEST(TextUtils, LinesAtEveryKindOfBreak) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},                      // a final break adds no line
        {"a\r\n\r\n", {"a", ""}},              // an empty last line does
        {"\r\n", {""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}}, // lone CR, lone LF, CR LF
        {"a\n\rb", {"a", "", "b"}},             // LF CR is two breaks
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(std::string(c.text));
    // Each line, the last included, is ended with CR LF.
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLines({}), "");
}

TEST(TextUtils, PosNoCase) {
    // The result is the 1-based position of the match, searching from the third argument; 0 means
    // not found, an empty needle or a start of 0.
    EXPECT_EQ(PosNoCase("abc", "xxABCxx", 1), 3);
    EXPECT_EQ(PosNoCase("abc", "xxABCxx", 4), 0);
    EXPECT_EQ(PosNoCase("", "x", 1), 0);
    EXPECT_EQ(PosNoCase("x", "x", 0), 0);
    // "Есть " is four two-byte letters and a space, 9 bytes, so the match starts at byte 10.
    EXPECT_EQ(PosNoCase("ошибка", "Есть ОШИБКА", 1), 10); // byte position in UTF-8
}

TEST(TextUtils, URLEncode) {
    // With false, the reserved characters / ? = are encoded; with true they are kept.
    EXPECT_EQ(URLEncode("a/b?c=d e", false), "a%2Fb%3Fc%3Dd%20e");
    EXPECT_EQ(URLEncode("a/b?c=d e", true), "a/b?c=d%20e");
    // The listed punctuation passes, but ~ % + ' and bytes below 0x20 or above 0x7F become %XX.
    EXPECT_EQ(URLEncode("$()*,-.:@_~%+'\x01\xC6", false), "$()*,-.:@_%7E%25%2B%27%01%C6");
}

TEST(TextUtils, Utf8Family) {
    EXPECT_EQ(StrToUtf8Bytes("Ж"), "\xD0\x96");
    EXPECT_EQ(Utf8BytesToStr("\xD0\x96" "A"), "ЖA");
    // An incomplete sequence before other text empties the result; at the very end it is just
    // dropped.
    EXPECT_EQ(Utf8BytesToStr("\xD0" "A"), "");
    EXPECT_EQ(Utf8BytesToStr("AB\xD0"), "AB");
    EXPECT_EQ(Utf8CharCount("\xD0\x96" "A"), 2u);
    // Counts the bytes of one character starting at character 1: ж is two bytes.
    EXPECT_EQ(Utf8ByteCount("жA", 1, 1), 2u);
    EXPECT_EQ(StrToUtf8Bytes("абвг", 2, 2), "бв");
    // Written in place from a byte position on; the bytes grow as needed.
    std::string bytes = "0123456789";
    // From 1-based byte 3 on, the four bytes of "бв" overwrite "2345", leaving the length at 10.
    Utf8Put(bytes, 3, "абвг", 2, 2);
    EXPECT_EQ(bytes, "01бв6789");
    // "01бв67" is 8 bytes, so writing the 3 bytes of "xЖ" from byte 9 overwrites "89" and grows
    // the text by one byte.
    Utf8Put(bytes, 9, "xЖ");
    EXPECT_EQ(bytes, "01бв67xЖ");
    EXPECT_EQ(LeftText("абвг", 2), "аб");
    EXPECT_EQ(RightText("абвг", 3), "бвг");
}

TEST(TextUtils, WinToDosGivesCp866Bytes) { EXPECT_EQ(WinToDos("Путь"), "\x8F\xE3\xE2\xEC"); }

TEST(TextUtils, StreamToAnsiLeavesTheStreamAtItsStart) {
    // Reading one character first shows that StreamToAnsi starts from the beginning, keeps the NUL
    // byte and rewinds the stream afterwards.
    std::istringstream in(std::string("a\0b", 3));
    in.get();
    EXPECT_EQ(StreamToAnsi(in), std::string("a\0b", 3));
    EXPECT_EQ(in.get(), 'a');
}

TEST(TextUtils, TryStrToDateTimeFmt) {
    DateTime v;
    ASSERT_TRUE(TryStrToDateTimeFmt("05.03.2022 14:05:09", "dd.mm.yyyy", ".", "hh:nn:ss", ":", v));
    EXPECT_EQ(FormatDateTime("yyyymmdd_hhnnss", v), "20220305_140509");
    // An empty time format parses the date alone.
    ASSERT_TRUE(TryStrToDateTimeFmt("2022-03-05", "yyyy-mm-dd", "-", "", "", v));
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", v), "05.03.2022");
    // A day that does not exist in its month is refused.
    EXPECT_FALSE(TryStrToDateTimeFmt("31.02.2022", "dd.mm.yyyy", ".", "", "", v));
    EXPECT_FALSE(TryStrToDateTimeFmt("x", "dd.mm.yyyy", ".", "", "", v));
}

// With no dictionary set, the text comes back unchanged, blanks included.
TEST(TextUtils, TranslateTextIsOff) { EXPECT_EQ(TranslateText("  Отмена "), "  Отмена "); }

// A dictionary switched on: the first equal key with a translation wins, the
// text's own blanks stay around it.
TEST(TextUtils, TranslateTextThroughADictionary) {
    // The fields are an on flag, the keys and their translations, paired by index.
    SetTranslationDictionary({true, {"cancel", "close", "close", "ok"}, {"Отмена", "", "Закрыть", "Ок"}});
    const std::pair<const char*, const char*> cases[] = {
        {"  Cancel ", "  Отмена "}, // case aside, blanks kept
        {"\tCANCEL", "Отмена"},     // other white space is not kept
        {"Close", "Close"},          // the first equal key has no translation
        {"Help", "Help"},            // no key
        {"   ", "   "},
        {"", ""},
    };
    for (const auto& [text, translated] : cases)
        EXPECT_EQ(TranslateText(text), translated) << text;
    // A switched-off dictionary translates nothing, even with entries.
    SetTranslationDictionary({false, {"cancel"}, {"Отмена"}});
    EXPECT_EQ(TranslateText("Cancel"), "Cancel");
    // Resetting to an empty dictionary leaves translation off for the tests that follow.
    SetTranslationDictionary({});
}
