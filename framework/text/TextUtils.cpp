/*
 * Byte, character and line helpers over UTF-8 std::string: trimming, line splitting, case-blind
 * search and delimited parts, percent-encoding, character ranges with strict UTF-8 decoding, date
 * parsing, and a process-wide caption dictionary. Character positions are 1-based and are found by
 * walking code points in CharRange. ByteRange and PosNoCase work in bytes. PartCount and GetPart
 * find delimiters through PosNoCase, so delimiters match regardless of Latin and Cyrillic case.
 * SetTranslationDictionary and TranslateText share one static dictionary under one mutex.
 */
#include "framework/text/TextUtils.h"

#include "framework/text/CaseFold.h"
#include "framework/text/CodePage.h"
#include "framework/text/Unicode.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <vector>

namespace text {

namespace {

// Byte offsets of the code points [start-1, start-1+count) of s.
std::pair<size_t, size_t> CharRange(const std::string& s, int start, int count) {
    // Both offsets stop at s.size(). For example, "añb" with start 2 and count 1 gives bytes 1..3,
    // the two bytes of ñ.
    if (start < 1)
        start = 1;
    size_t pos = 0;
    for (int i = 1; i < start && pos < s.size(); ++i)
        NextCodePoint(s, pos);
    size_t end = pos;
    if (count < 0) {
        end = s.size();
    } else {
        for (int i = 0; i < count && end < s.size(); ++i)
            NextCodePoint(s, end);
    }
    return {pos, end};
}

std::string ByteRange(const std::string& bytes, int start, int count) {
    if (start < 1)
        start = 1;
    const auto from = static_cast<size_t>(start - 1);
    // A start past the last byte gives the empty text; substr shortens a count that runs past the
    // end.
    if (from >= bytes.size())
        return {};
    return count < 0 ? bytes.substr(from) : bytes.substr(from, static_cast<size_t>(count));
}

// Strict decoding: one to three byte sequences (a four-byte lead reads as a
// three-byte one); stops at the first wrong or cut-off sequence.
std::u16string DecodeStrict(const std::string& b) {
    std::u16string out;
    for (size_t i = 0; i < b.size();) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) {
            out += c;
            ++i;
            continue;
        }
        // Bit 0x20 of the lead byte selects the three-byte form. A lead byte without bit 0x40 is a
        // stray continuation byte and stops decoding.
        const size_t len = (c & 0x20) ? 3 : 2;
        if ((c & 0x40) == 0 || i + len > b.size())
            break;
        char16_t unit = (len == 2) ? (c & 0x1F) : (c & 0x0F);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            const auto f = static_cast<unsigned char>(b[i + k]);
            if ((f & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            unit = static_cast<char16_t>((unit << 6) | (f & 0x3F));
        }
        if (!ok)
            break;
        out += unit;
        i += len;
    }
    return out;
}

bool ParseFields(const std::string& s, char separator, std::vector<int>& out) {
    out.clear();
    std::string cur;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == separator) {
            // Every field, the last one included, must have one to four digits, so "1..2" and "1."
            // fail. With the separator NUL, the whole text is one field.
            if (cur.empty() || cur.size() > 4 || !IsDigits(cur))
                return false;
            out.push_back(std::stoi(cur));
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    return true;
}

} // namespace

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    // Comparing as unsigned char trims only bytes up to 0x20, never the UTF-8 bytes of 0x80 and
    // above.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < s.size()) {
        const size_t end = s.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(s.substr(start));
            break;
        }
        lines.push_back(s.substr(start, end - start));
        // A CR LF pair is one break, and a lone CR or LF is one each. So "a" CR LF CR LF "b" gives
        // a, an empty line, then b.
        start = end + (s.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

bool IsDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int PosNoCase(const std::string& sub, const std::string& s, int start) {
    if (sub.empty() || s.empty() || start < 1)
        return 0;
    // Both texts are upper-cased and the result is a 1-based byte offset in the upper-cased copy:
    // ("b", "aB") gives 2.
    const std::string u = UpperText(s);
    const auto i = u.find(UpperText(sub), static_cast<size_t>(start - 1));
    return i == std::string::npos ? 0 : static_cast<int>(i) + 1;
}

std::string LeftText(const std::string& s, int count) {
    const auto [b, e] = CharRange(s, 1, count < 0 ? 0 : count);
    return s.substr(b, e - b);
}

std::string RightText(const std::string& s, int count) {
    const auto total = static_cast<int>(CodePointCount(s));
    // The last count characters begin at character total - count + 1. For example, "abcde" with 2
    // begins at 4 and gives "de"; a negative count begins past the end and gives the empty text.
    if (count >= total)
        return s;
    return StrToUtf8Bytes(s, total - (count < 0 ? 0 : count) + 1);
}

int PartCount(const std::string& s, const std::string& delimiter) {
    const std::string d = delimiter.empty() ? "\r\n" : delimiter;
    int n = 1;
    // Each search resumes after the whole delimiter, so matches never overlap. For example, "a,,b"
    // with "," has three parts.
    for (int pos = PosNoCase(d, s, 1); pos > 0; pos = PosNoCase(d, s, pos + static_cast<int>(d.size())))
        ++n;
    return n;
}

std::string GetPart(int index, const std::string& s, const std::string& delimiter) {
    const std::string d = delimiter.empty() ? "\r\n" : delimiter;
    if (index < 1)
        return {};
    int from = 1;
    for (int part = 1;; ++part) {
        const int pos = PosNoCase(d, s, from);
        // The part runs from from to the next delimiter, or to the end when there is none. An
        // index past the last part leaves through pos == 0 with the empty text.
        if (part == index)
            return pos > 0 ? s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(pos - from))
                           : s.substr(static_cast<size_t>(from - 1));
        if (pos == 0)
            return {};
        from = pos + static_cast<int>(d.size());
    }
}

std::string StreamToAnsi(std::istream& in) {
    // seekg does nothing on a stream in a failed state, so clear() must come first. The second
    // clear and seek leave the stream rewound.
    in.clear();
    in.seekg(0);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.clear();
    in.seekg(0);
    return out;
}

std::string WinToDos(const std::string& s) { return Encode(s, CodePage::Cp866); }

std::string URLEncode(const std::string& bytes, bool keepReserved) {
    static const std::string always = "$()*,-.:@_";
    static const std::string reserved = "&/;=?";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // A space becomes %20, and a slash becomes %2F unless keepReserved is set. Each byte of a
        // UTF-8 character is encoded on its own, so é gives %C3%A9.
        if (alnum || always.find(ch) != std::string::npos || (keepReserved && reserved.find(ch) != std::string::npos)) {
            out += ch;
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string StrToUtf8Bytes(const std::string& s, int start, int count) {
    const auto [b, e] = CharRange(s, start, count);
    return s.substr(b, e - b);
}

size_t Utf8ByteCount(const std::string& s, int start, int count) { return StrToUtf8Bytes(s, start, count).size(); }

void Utf8Put(std::string& bytes, int position, const std::string& s, int count, int start) {
    const std::string part = StrToUtf8Bytes(s, start, count);
    // A position below 1 writes at the start. Any gap or overhang is filled with NUL bytes before
    // replace overwrites part.size() bytes: "abc" with position 3 and "xy" gives "abxy".
    const size_t at = static_cast<size_t>(std::max(position, 1) - 1);
    if (bytes.size() < at + part.size())
        bytes.resize(at + part.size(), '\0');
    bytes.replace(at, part.size(), part);
}

std::string Utf8BytesToStr(const std::string& bytes, int start, int count) {
    return Utf16ToUtf8(DecodeStrict(ByteRange(bytes, start, count)));
}

size_t Utf8CharCount(const std::string& bytes, int start, int count) {
    // Counts the UTF-16 units decoded, so the count also stops at the first invalid sequence.
    return DecodeStrict(ByteRange(bytes, start, count)).size();
}

bool TryStrToDateTimeFmt(const std::string& s, const std::string& dateFormat, const std::string& dateSeparator,
                         const std::string& timeFormat, const std::string& timeSeparator, DateTime& value) {
    const char ds = dateSeparator.empty() ? '\0' : dateSeparator[0];
    const char ts = timeSeparator.empty() ? '\0' : timeSeparator[0];
    const auto blank = s.find(' ');
    const std::string datePart = s.substr(0, blank);
    const std::string timePart = blank == std::string::npos ? std::string() : s.substr(blank + 1);

    // Order of day, month and year as the format gives them.
    std::string order;
    // Only the first d, m and y count, in either case, so "yyyy-mm-dd" gives the order ymd; a
    // format without all three fails.
    for (char c : dateFormat) {
        const char l = static_cast<char>(c | 0x20);
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos)
            order += l;
    }
    std::vector<int> f;
    if (order.size() != 3 || !ParseFields(datePart, ds, f) || f.size() != 3)
        return false;
    DateTimeParts p;
    for (size_t i = 0; i < 3; ++i) {
        if (order[i] == 'd')
            p.day = f[i];
        else if (order[i] == 'm')
            p.month = f[i];
        else
            p.year = f[i] < 100 ? 2000 + f[i] : f[i];
    }
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February allows 29 here; the next test rejects it outside leap years, so 29.02.2100 fails
    // because 2100 is divisible by 100 but not by 400.
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > kDays[p.month - 1])
        return false;
    if (p.month == 2 && p.day == 29 && !((p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0))
        return false;
    if (!timePart.empty()) {
        (void)timeFormat; // the fields follow hh, nn, ss and an optional zzz in this order
        // A time needs hours and minutes, with seconds and milliseconds optional. A text with no
        // blank keeps 00:00:00.000 from DateTimeParts.
        if (!ParseFields(timePart, ts, f) || f.size() < 2 || f.size() > 4)
            return false;
        p.hour = f[0];
        p.minute = f[1];
        p.second = f.size() > 2 ? f[2] : 0;
        p.msec = f.size() > 3 ? f[3] : 0;
        if (p.hour > 23 || p.minute > 59 || p.second > 59 || p.msec > 999)
            return false;
    }
    value = EncodeDateTime(p);
    return true;
}

namespace {

// Function-local statics are built on first use, so every thread sees the same mutex and
// dictionary.
std::mutex& DictionaryMutex() {
    static std::mutex m;
    return m;
}
TTranslationDictionary& Dictionary() {
    static TTranslationDictionary d;
    return d;
}

} // namespace

void SetTranslationDictionary(TTranslationDictionary dictionary) {
    std::lock_guard lock(DictionaryMutex());
    Dictionary() = std::move(dictionary);
}

std::string TranslateText(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return s;
    const size_t last = s.find_last_not_of(' ');
    // The key drops every byte up to the blank and is lower-cased, but only spaces are kept around
    // the result. So "  Save " looks up "save" and returns two spaces, the translation, then one
    // space.
    const std::string key = LowerText(Trim(s));
    if (key.empty())
        return s;
    std::lock_guard lock(DictionaryMutex());
    const TTranslationDictionary& d = Dictionary();
    if (!d.Enabled)
        return s;
    for (size_t i = 0; i < d.Keys.size(); ++i) {
        if (d.Keys[i] != key)
            continue;
        // A key without a translation entry, or with an empty one, leaves the text unchanged;
        // later equal keys are not tried.
        if (i >= d.Translations.size() || d.Translations[i].empty())
            return s;
        return s.substr(0, first) + d.Translations[i] + s.substr(last + 1);
    }
    return s;
}

} // namespace text
