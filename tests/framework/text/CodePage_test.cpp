#include "framework/text/CaseFold.h"
#include "framework/text/CodePage.h"
#include "framework/text/Unicode.h"

#include <gtest/gtest.h>

using namespace text;

TEST(CodePage, GoldenBytesOfCyrillicText) {
    EXPECT_EQ(Encode("Привет, Ёж №1", CodePage::Cp1251), "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6 \xB9" "1");
    EXPECT_EQ(Encode("Привет, Ёж №1", CodePage::Cp866), "\x8F\xE0\xA8\xA2\xA5\xE2, \xF0\xA6 \xFC" "1");
    EXPECT_EQ(Encode("Ω", CodePage::Cp1251), "?");
}

TEST(CodePage, EveryAssignedByteRoundTrips) {
    for (CodePage cp : {CodePage::Cp1251, CodePage::Cp866}) {
        for (int b = 0; b < 256; ++b) {
            if (cp == CodePage::Cp1251 && b == 0x98)
                continue; // unassigned in 1251
            const std::string byte(1, static_cast<char>(b));
            EXPECT_EQ(Encode(Decode(byte, cp), cp), byte) << "byte " << b;
        }
    }
}

TEST(CodePage, ByteOrderMarkNamesTheEncoding) {
    EXPECT_EQ(DecodeWithBom("\xEF\xBB\xBF" "Ж", CodePage::Cp1251), "Ж");
    EXPECT_EQ(DecodeWithBom(std::string("\xFF\xFE\x16\x04" "A\0", 6), CodePage::Utf8), "ЖA");
    EXPECT_EQ(DecodeWithBom(std::string("\xFE\xFF\x04\x16", 4), CodePage::Utf8), "Ж");
    EXPECT_EQ(DecodeWithBom("\xC6", CodePage::Cp1251), "Ж");
    EXPECT_EQ(DecodeWithBom("\xD0\x96", CodePage::Utf8), "Ж");
}

TEST(CaseFold, LocaleRulesFoldLatinAndCyrillic) {
    EXPECT_EQ(UpperText("ёжик Hello ґ"), "ЁЖИК HELLO Ґ");
    EXPECT_EQ(LowerText("ЁЖИК HELLO"), "ёжик hello");
    EXPECT_TRUE(SameText("ПУТЬ\\db.FDB", "путь\\DB.fdb"));
}

TEST(CaseFold, AsciiRuleLeavesCyrillicAlone) {
    EXPECT_TRUE(SameTextAscii("FirebirdServerDefaultInstance", "firebirdserverdefaultinstance"));
    EXPECT_FALSE(SameTextAscii("Сервис", "сервис"));
    EXPECT_EQ(UpperAscii("gbak.exe ж"), "GBAK.EXE ж");
}

TEST(Unicode, Utf16LeBytesOfTheLogFile) {
    EXPECT_EQ(Utf8ToUtf16LeBytes("Aж"), std::string("A\0\x36\x04", 4));
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("𝄞 ж")), "𝄞 ж");
}

// Each byte of a sequence that is no character of its own becomes U+FFFD:
// an overlong line feed must never come out as a line feed.
TEST(Unicode, NoSpellingButTheShortestDecodes) {
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"a\xC0\x8A", u"a\uFFFD\uFFFD"},                              // overlong LF
        {"\xE0\x80\x8D", u"\uFFFD\uFFFD\uFFFD"},                      // overlong CR
        {"\xF0\x80\x80\x8A", u"\uFFFD\uFFFD\uFFFD\uFFFD"},            // overlong LF, 4 bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},                      // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},            // past U+10FFFF
        {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xF0\x90\x80\x80", u"\u0080\u07FF\u0800\U00010000"}, // the least of each length
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

// Outside bytes that should be UTF-8 (a client's process name) keep every
// character they spell; each byte of the rest becomes U+FFFD, so the text is
// shown, not refused.
TEST(Unicode, BytesThatAreNoUtf8KeepTheirCharacters) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"/opt/tovan/\xFF\xFE/SyncRecv", "/opt/tovan/\uFFFD\uFFFD/SyncRecv"},
        {"/srv/Кит/\xD0", "/srv/Кит/\uFFFD"},               // cut short
        {"a\xC0\x8A", "a\uFFFD\uFFFD"},                      // an overlong line feed
        {"\xED\xA0\x80z", "\uFFFD\uFFFD\uFFFDz"},           // a surrogate
        {"𝄞 \uFFFD", "𝄞 \uFFFD"},                            // well-formed, as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}
