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

// Variant equality for the rows and values a user chooses among: a comparison
// that cannot be made (a text against a number) counts as unequal, since an
// exception must not leave a Qt event handler.
inline bool SameValue(const text::Variant& a, const text::Variant& b) {
    try {
        return a == b;
    } catch (const text::VariantError&) {
        return false;
    }
}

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

// A line edit shows the value's text; the write is locked, and left out when
// that text is shown already (so no change event fires).
template <class LineEdit>
void SetShownText(LineEdit& edit, const text::Variant& value) {
    const QString s = ValueText(value);
    if (s == edit.text())
        return;
    WithLock(edit.lvLockSynch, [&] { edit.setText(s); });
}

// The end of a bound control's change: its event fires, a change of the user
// (not locked) goes to the data field, and the lock ends.
template <class Control, class Notify>
void FinishChange(Control& control, Notify&& notify) {
    notify();
    if (!control.lvLockSynch && control.DataFld)
        control.DataFld->SetValue(control.GetVokVal());
    control.lvLockSynch = false;
}

} // namespace vok
