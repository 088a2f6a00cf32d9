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
    const QString s = vok::ValueText(vfValue);
    if (s == vok::ToQ(GetVokVal().toString()))
        return;
    QString plain = s;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    vok::WithLock(lvLockSynch, [&] { setPlainText(plain); });
}

void TvokMemo::Change() {
    emit OnChange();
    if (!lvLockSynch && DataFld)
        DataFld->SetValue(GetVokVal());
    lvLockSynch = false;
}
