#pragma once
// The edge between the program's variant and Qt's texts, shared by the
// controls of the value protocol.
#include "framework/text/Variant.h"

#include <QString>
#include <string>

namespace vok {

inline QString ToQ(const std::string& s) { return QString::fromStdString(s); }
inline std::string FromQ(const QString& s) { return s.toStdString(); }

// A text's line breaks (CR LF, and a CR or LF alone) as Qt's.
inline QString WithLineBreaks(const std::string& s) {
    QString q = ToQ(s);
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

// The text a value shows: the variant's text (nothing for Empty and Null).
inline QString ValueText(const text::Variant& v) { return ToQ(v.toString()); }

// lock is True while set() runs (its change handling sees a programmatic write)
// and False afterwards, also when set() throws.
template <class Fn>
void WithLock(bool& lock, Fn&& set) {
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{lock};
    lock = true;
    set();
}

} // namespace vok
