#include "framework/controls/TvokMemo.h"

#include "framework/controls/T_DataFld.h"
#include "framework/controls/VokValue.h"

TvokMemo::TvokMemo(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, &TvokMemo::Change);
}

text::Variant TvokMemo::GetVokVal() const {
    QString s = toPlainText();
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return vok::FromQ(s);
}

void TvokMemo::SetVokVal(const text::Variant& vfValue) {
    // Compared in Qt's line breaks: a value with LF or CR breaks is the text already shown.
    const QString plain = vok::WithLineBreaks(vfValue.toString());
    if (plain == toPlainText())
        return;
    vok::WithLock(lvLockSynch, [&] { setPlainText(plain); });
}

void TvokMemo::Change() {
    vok::FinishChange(*this, [this] { emit OnChange(); });
}
