/*
 * File name edit: a trailing folder button asks for a file through ModalHooks::AskFileName and
 * writes the chosen name as text. Text changes emit OnChange through vok::FinishChange.
 */
#include "framework/controls/TvokFilenameEdit.h"

#include "framework/controls/T_DataFld.h"
#include "framework/controls/VokValue.h"
#include "framework/qt/ModalHooks.h"

#include <QAction>
#include <QStyle>

TvokFilenameEdit::TvokFilenameEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* browse = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setToolTip(QStringLiteral("Выбрать файл"));
    connect(browse, &QAction::triggered, this, &TvokFilenameEdit::Browse);
    connect(this, &QLineEdit::textChanged, this, &TvokFilenameEdit::Change);
}

text::Variant TvokFilenameEdit::GetVokVal() const {
    // An empty text gives Null, unlike the plain edit's empty string.
    if (text().isEmpty())
        return text::Variant::Null();
    return vok::FromQ(text());
}

void TvokFilenameEdit::SetVokVal(const text::Variant& vfValue) { vok::SetShownText(*this, vfValue); }

void TvokFilenameEdit::Browse() {
    // The current text is offered as the starting name, and when no name comes back the text stays
    // as it is.
    if (auto chosen = ModalHooks::AskFileName(this, QStringLiteral("Выбор файла"), text(), Filter))
        setText(*chosen);
}

void TvokFilenameEdit::Change() {
    vok::FinishChange(*this, [this] { emit OnChange(); });
}
