/*
 * Keeps a drop-down button as a child of the line edit. The button is placed again on every
 * resize, and a right text margin of the same width stops typed text from running under it. A
 * click goes through ButtonClick into the subclass's DropDown or CloseUp.
 */
#include "framework/controls/TsComboEdit.h"

#include <QMetaMethod>
#include <QToolButton>

// The button takes no focus, so a click leaves the caret and focus in the edit.
TsComboEdit::TsComboEdit(QWidget* parent) : QLineEdit(parent), FButton(new QToolButton(this)) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    FButton->setArrowType(Qt::DownArrow);
    FButton->setAutoRaise(true);
    connect(FButton, &QToolButton::clicked, this, [this] { ButtonClick(); });
}

void TsComboEdit::CloseUp() {
    FDroppedDown = false;
    FButton->setDown(false);
}

// The signal fires before the toggle, so a handler still sees DroppedDown as it was before the
// click.
void TsComboEdit::ButtonClick() {
    emit OnButtonClick();
    if (FDroppedDown)
        CloseUp();
    else
        DropDown();
}

void TsComboEdit::SetButtonWidth(int width) {
    FButtonWidth = width;
    PlaceButton();
}

void TsComboEdit::SetDefaultArrow(bool arrow) {
    FButton->setArrowType(arrow ? Qt::DownArrow : Qt::NoArrow);
    FButton->setText(arrow ? QString() : QStringLiteral("…"));
}

bool TsComboEdit::ButtonClickAssigned() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TsComboEdit::OnButtonClick));
}

void TsComboEdit::SetButtonDown(bool down) { FButton->setDown(down); }

void TsComboEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

// With ButtonWidth 0 and height 25, w is max(16, 22) = 22. The button then spans x = width − 23, y
// = 1, 22 by 23. At height 15, w stays 16.
void TsComboEdit::PlaceButton() {
    const int w = FButtonWidth != 0 ? FButtonWidth : std::max(16, height() - 3);
    FButton->setGeometry(width() - w - 1, 1, w, height() - 2);
    setTextMargins(0, 0, w, 0);
}
