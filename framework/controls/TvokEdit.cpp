/*
 * Line edit whose value is its text; every text change, the user's or SetVokVal's, emits OnChange
 * and then clears lvLockSynch.
 */
#include "framework/controls/TvokEdit.h"

#include "framework/controls/VokValue.h"

TvokEdit::TvokEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, &TvokEdit::Change);
}

text::Variant TvokEdit::GetVokVal() const { return vok::FromQ(text()); }

void TvokEdit::SetVokVal(const text::Variant& vfValue) { vok::SetShownText(*this, vfValue); }

void TvokEdit::Change() {
    emit OnChange();
    lvLockSynch = false;
}
