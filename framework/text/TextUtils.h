#pragma once
// Small text helpers shared by the HTTP functions, query helpers and message
// unit. Texts are UTF-8; positions and counts of the "text" functions are in
// characters (code points) unless said otherwise; byte strings are std::string
// used as byte arrays.
#include "framework/text/DateTime.h"

#include <istream>
#include <string>
#include <vector>

namespace text {

// Without the leading and trailing characters up to the blank (controls, CR, LF).
std::string Trim(const std::string& s);

// Lines cut at CR LF, LF or CR; a final line break adds no empty line, an
// empty text has none.
std::vector<std::string> SplitLines(const std::string& s);
// Each line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// Not empty, and only the digits 0-9.
bool IsDigits(const std::string& s);
// 1-based byte position of sub in s at or after start, ignoring letter case
// (Latin and Cyrillic); 0 when none, when either is empty or start < 1.
int PosNoCase(const std::string& sub, const std::string& s, int start = 1);
std::string LeftText(const std::string& s, int count);
std::string RightText(const std::string& s, int count);

// Parts of a delimited text; an empty delimiter means CR LF. An empty text has one part.
int PartCount(const std::string& s, const std::string& delimiter);
// Part index (1-based); outside 1..PartCount the empty text.
std::string GetPart(int index, const std::string& s, const std::string& delimiter);

// The whole stream as bytes; the stream is left at its start.
std::string StreamToAnsi(std::istream& in);

// The text in code page 866 bytes (the Windows command files' encoding).
std::string WinToDos(const std::string& s);

// Percent-encoding: "$()*,-.:@_" digits and Latin letters stay; "&/;=?" stay only
// with keepReserved; every other byte becomes %XX.
std::string URLEncode(const std::string& bytes, bool keepReserved);

// UTF-8 bytes of count characters of s from start (1-based; count < 0: to the end).
std::string StrToUtf8Bytes(const std::string& s, int start = 1, int count = -1);
// Writes those bytes into bytes from the 1-based byte position on; bytes
// grow when the writing reaches past their end.
void Utf8Put(std::string& bytes, int position, const std::string& s, int count = -1, int start = 1);
size_t Utf8ByteCount(const std::string& s, int start = 1, int count = -1);
// Decodes count bytes from start (1-based) up to the first invalid sequence.
std::string Utf8BytesToStr(const std::string& bytes, int start = 1, int count = -1);
size_t Utf8CharCount(const std::string& bytes, int start = 1, int count = -1);

// Parses text with an explicit date format ("dd.mm.yyyy", "yyyy-mm-dd" ...),
// date separator, time format ("hh:nn:ss", optional ":zzz") and time separator.
bool TryStrToDateTimeFmt(const std::string& s, const std::string& dateFormat, const std::string& dateSeparator,
                         const std::string& timeFormat, const std::string& timeSeparator, DateTime& value);

// The translation dictionary of the captions: a switch and pairs of a key
// (a trimmed, lower-case source text) and its translation. Off and empty
// unless a program fills it; this one never does.
struct TTranslationDictionary {
    bool Enabled = false;
    std::vector<std::string> Keys;
    std::vector<std::string> Translations; // entry i translates Keys[i]
};
// Replaces the dictionary (any thread).
void SetTranslationDictionary(TTranslationDictionary dictionary);

// The translation of a caption: the text's own leading and trailing blanks
// around the translation of the first equal key; the text unchanged while
// the dictionary is off, for a blank text, without an equal key or when
// that key's translation is empty.
std::string TranslateText(const std::string& s);

} // namespace text
