#pragma once
// Text from outside the program (file and entry names, server answers, tool
// output) made safe to stand inside one record of a line-based file such as
// the log: control characters become visible escapes, so such text can
// neither end a record nor forge the head of another.
#include <string>

namespace text {

enum class LineBreaks {
    Escape, // every control character is escaped
    Keep,   // CR LF pairs stay (the program's own line breaks), the rest is escaped
};

// "\n" and "\r" for those characters, "\xHH" for the other C0 controls but
// the tab (which ends nothing) and for DEL, "\uHHHH" for the C1 controls and
// Unicode's line separators (U+0085, U+2028, U+2029); everything else
// (backslashes too, which Windows paths are made of, and bytes that are no
// UTF-8, which the log's writer replaces) as it is.
std::string EscapeControls(const std::string& s, LineBreaks breaks = LineBreaks::Escape);

// A value from outside (a path, a process or service name, an alias) as it
// goes into a line of a text the program shows: the summary, a message, a
// window. Escaped as the log escapes it, so the value can neither end that
// line nor begin one of its own: only the program starts a line there.
inline std::string OneLine(const std::string& value) { return EscapeControls(value); }

} // namespace text
