/*
 * Works on firebird.conf as raw bytes. SplitLines records each line's text span and ending span,
 * and ReadPort and WithPort decode only single lines to match the key. WithPort picks a target
 * line and splices the new line, encoded in the ANSI code page, between the untouched prefix and
 * suffix. When there is no target it appends the line with the file's own ending instead.
 * NormalPort turns user text into the plain port before PortLine writes it.
 */
#include "converter/servers/FirebirdConf.h"

#include "framework/text/TextUtils.h"

#include <vector>

namespace fbconf {

namespace {

// One line of the file: its text from begin to end, its ending up to next.
struct Line {
    // The text runs from begin to end and the ending from end to next; next equals end for a last
    // line that has no ending.
    size_t begin, end, next;
};

// A byte order mark stays in front of the first line, whatever happens to it.
size_t BomLength(const std::string& bytes) { return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

std::vector<Line> SplitLines(const std::string& bytes) {
    std::vector<Line> lines;
    // Starting after the BOM keeps it out of the first line's text, so a splice of that line
    // leaves it in the prefix.
    size_t from = BomLength(bytes);
    while (from < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back({from, bytes.size(), bytes.size()});
            break;
        }
        // "\r\n" is one two-byte ending, and a lone "\r" or "\n" is one byte: "a\r\nb" gives
        // {0,1,3} and {3,4,4}.
        const size_t next = bytes.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        lines.push_back({from, end, next});
        from = next;
    }
    return lines;
}

bool Contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// The line trimmed, without its comment, trimmed again.
std::string Uncommented(const std::string& trimmed) { return text::Trim(trimmed.substr(0, trimmed.find('#'))); }

// The ending a new line gets: the file's own, else the platform's.
std::string LineEnding(const std::string& bytes, const std::vector<Line>& lines) {
    // The first line that has an ending supplies it.
    for (const Line& l : lines)
        if (l.next > l.end)
            return bytes.substr(l.end, l.next - l.end);
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

} // namespace

std::string ReadPort(const std::string& bytes, text::CodePage oem) {
    for (const Line& l : SplitLines(bytes)) {
        const std::string trimmed = text::Trim(text::Decode(bytes.substr(l.begin, l.end - l.begin), oem));
        // A quick filter on the raw key; the test that counts comes after the comment is cut off.
        if (!Contains(trimmed, kPortKey))
            continue;
        const std::string active = Uncommented(trimmed);
        const auto eq = active.find('=');
        // "# RemoteServicePort = 3051" is skipped, while "RemoteServicePort = 3051 # x" gives
        // "3051".
        if (Contains(active, kPortKey) && eq != std::string::npos)
            return text::Trim(active.substr(eq + 1));
    }
    return {};
}

std::string PortLine(const std::string& port) {
    const std::string line = std::string(kPortKey) + " = " + port;
    // The default port is written commented out, which leaves the server on 3050.
    return port == kDefaultPort ? "#" + line : line;
}

std::string WithPort(const std::string& bytes, const std::string& port, text::CodePage oem, text::CodePage ansi) {
    const std::vector<Line> lines = SplitLines(bytes);
    const Line* active = nullptr;
    const Line* commented = nullptr;
    for (const Line& l : lines) {
        const std::string trimmed = text::Trim(text::Decode(bytes.substr(l.begin, l.end - l.begin), oem));
        if (!Contains(trimmed, kPortKey))
            continue;
        // Each later match overwrites commented, so the last "#RemoteServicePort" before the first
        // active line wins; the '#' must sit directly before the key.
        if (Contains(trimmed, std::string("#") + kPortKey))
            commented = &l;
        if (Contains(Uncommented(trimmed), kPortKey)) {
            active = &l;
            break;
        }
    }
    const std::string newLine = text::Encode(PortLine(port), ansi);
    if (const Line* target = active != nullptr ? active : commented)
        return bytes.substr(0, target->begin) + newLine + bytes.substr(target->end);

    const std::string ending = LineEnding(bytes, lines);
    std::string out = bytes;
    // When the last line has no ending it gets one first, so the new line starts on a line of its
    // own.
    if (!lines.empty() && lines.back().next == lines.back().end)
        out += ending; // the last line had none
    return out + newLine + ending;
}

bool NormalPort(const std::string& text, std::string& port) {
    const std::string t = text::Trim(text);
    if (t.empty()) {
        port = kDefaultPort;
        return true;
    }
    if (!text::IsDigits(t))
        return false;
    // Leading zeros are dropped before the length check: " 03051 " becomes "3051", and "0000",
    // which has no other digit, is refused. At most five digits reach stol.
    const size_t first = t.find_first_not_of('0');
    if (first == std::string::npos || t.size() - first > 5)
        return false;
    const long value = std::stol(t.substr(first));
    if (value < 1 || value > 65535)
        return false;
    port = std::to_string(value);
    return true;
}

} // namespace fbconf
