/*
 * Implements the popup-list behaviour shared by the combo controls. CreatePopup makes the popup
 * form on first need, ShowDropDown sizes, focuses and shows it, and CloseUp hides it. A key press
 * first passes through KeyDownEditable, which may swallow the key or open the list and sets
 * FHadSelSearch and FTextEntered. The matching key release then runs KeyUp, which uses those flags
 * to decide on the search while typing. The mouse handlers record whether the focus was already
 * there before a left click, for the subclasses' Click.
 */
#include "framework/controls/TvokComboEdit.h"

#include "framework/controls/TvokPopupForm.h"

#include <QKeyEvent>

TvokComboEdit::TvokComboEdit(QWidget* parent) : TsComboEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

TvokComboEdit::~TvokComboEdit() {
    // Cleared before the delete, so any code reached through this control while the popup is
    // destroyed finds no popup.
    TvokPopupForm* popup = FPopupForm;
    FPopupForm = nullptr;
    delete popup;
}

TvokPopupForm* TvokComboEdit::PopupForm() const { return FPopupForm; }

void TvokComboEdit::Change() { emit OnChange(); }

// ---- properties ----

void TvokComboEdit::SetItemHeight(int height) {
    if (height <= 0)
        return;
    FItemHeight = height;
    if (FPopupForm)
        FPopupForm->SetItemHeight(height);
}

void TvokComboEdit::SetDontHideBySearch(bool v) {
    FDontHideBySearch = v;
    if (FPopupForm)
        FPopupForm->DontHideBySearch = v;
}

void TvokComboEdit::SetEndArrow(bool v) {
    if (v == FEndArrow)
        return;
    FEndArrow = v;
    SetDefaultArrow(v);
}

void TvokComboEdit::LoadedSizes() {
    // A button width of 0 counts as unset. For a control 24 pixels high it becomes 21, and a row
    // height of 20 is raised to 24 through SetItemHeight, so an existing popup follows.
    if (ButtonWidth() == 0)
        SetButtonWidth(height() - 3);
    if (FItemHeight < height())
        SetItemHeight(height());
}

// ---- the list ----

void TvokComboEdit::CreatePopup() {
    if (FPopupForm)
        return;
    FPopupForm = new TvokPopupForm(this);
    FPopupForm->DontHideBySearch = FDontHideBySearch;
}

void TvokComboEdit::TakeFocus() {
    // Raised only for the length of the synchronous setFocus call, so focus handlers reached
    // during it can tell this move apart.
    FIsSetFocus = true;
    setFocus(Qt::OtherFocusReason);
    FIsSetFocus = false;
}

void TvokComboEdit::ShowDropDown() {
    // FPopupForm is used unchecked below, so callers must have run CreatePopup first.
    SetDroppedDown(true);
    FPopupForm->setLayoutDirection(layoutDirection());
    // The popup is never narrower than the control.
    FPopupForm->setMinimumWidth(width());
    FPopupForm->SetWidthHeight(width(), FPopupForm->height());
    if (!hasFocus())
        TakeFocus();
    FPopupForm->AdjustHeight();
    FPopupForm->show();
    // Scrolled once shown and sized by AdjustHeight, so the focused row is visible when the list
    // opens.
    if (TVirtualNode* focused = FPopupForm->Tree()->FocusedNode())
        FPopupForm->Tree()->ScrollIntoView(focused);
    emit OnDropDown();
}

void TvokComboEdit::CloseUp() {
    // Hiding the popup or the base CloseUp may call back in, and the guard makes that nested call
    // return at once. OnCloseUp is emitted after the guard drops, always with true.
    if (FClosing)
        return;
    FClosing = true;
    if (FPopupForm && FPopupForm->isVisible())
        FPopupForm->hide();
    TsComboEdit::CloseUp();
    FClosing = false;
    emit OnCloseUp(true);
}

void TvokComboEdit::DropDownButtonClick() {
    // Raised only while ButtonClick runs, so handlers can tell a button click from other openings.
    FIsButtonClick = true;
    if (!hasFocus())
        TakeFocus();
    ButtonClick();
    FIsButtonClick = false;
}

bool TvokComboEdit::CompletionFits(const QString&) const { return true; }

void TvokComboEdit::AutoCompleteText(const QString& nodeText) {
    if (nodeText.isEmpty())
        return;
    const QString t = text();
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    // Completes only when the caret or selection reaches the end of the text. With "Mos" typed and
    // the caret at 3, 3 + 0 equals the length 3, so the completion goes ahead.
    if (selStart + selectedText().size() != t.size() || !CompletionFits(nodeText))
        return;
    // For nodeText "Moscow" this gives rest "cow". The text becomes "Moscow" with positions 3 to 6
    // selected, so typing on replaces the offered tail. A nodeText no longer than the typed part
    // gives an empty rest and no change.
    const QString rest = nodeText.mid(selStart);
    if (rest.isEmpty() || !AutoSelect)
        return;
    setText(t.left(selStart) + rest);
    setSelection(selStart, static_cast<int>(rest.size()));
}

void TvokComboEdit::SearchTyped(const QString& text) { FPopupForm->SearchByText(text, false, FDontAddSelText); }

// ---- keyboard and mouse ----

bool TvokComboEdit::IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

bool TvokComboEdit::ShiftHeld(const QKeyEvent* event) {
    // Ctrl and Alt count as well, so a release with any of the three held runs no search.
    return (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
}

bool TvokComboEdit::KeyOpensList(int) const { return true; }

bool TvokComboEdit::KeyDownEditable(QKeyEvent* event) {
    // True when the selection runs to the text's end, that is, an offered completion is selected.
    // For "Moscow" with "cow" selected, 3 + 3 equals 6.
    FHadSelSearch = hasSelectedText() && selectionStart() + selectedText().size() == text().size();
    FTextEntered = false;
    const int key = event->key();
    // Compared as a whole combination, so with the default Alt+Down the plain Down key still
    // reaches its own case below.
    if (event->keyCombination() == FPopupKey) {
        DropDown();
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (DroppedDown() && FPopupForm)
            FPopupForm->AcceptFocusedNode();
        selectAll();
        // Not swallowed, so the base line edit still handles Enter after a focused row is
        // accepted.
        return false;
    case Qt::Key_Escape:
        if (!DroppedDown())
            return false;
        CloseUp();
        return true;
    case Qt::Key_Down:
        if (!DroppedDown())
            DropDown();
        // Checked again because DropDown may leave the list closed.
        if (FPopupForm && DroppedDown())
            FPopupForm->DoFocus();
        return true;
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier) {
            selectAll();
            return true;
        }
        return false;
    default:
        if (!DroppedDown() && KeyOpensList(key))
            DropDown();
        return false;
    }
}

void TvokComboEdit::keyPressEvent(QKeyEvent* event) {
    // Modifier keys go straight to the base, so they neither open the list nor reset the key
    // flags.
    if (IsModifierKey(event->key())) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (KeyDownEditable(event))
        return;
    const QString typed = event->text();
    if (!typed.isEmpty()) {
        // What the platform delivers as a typed character: printable ones and the blank.
        const char16_t c = typed.front().unicode();
        // Control characters and DEL are excluded, so a Tab, whose text is 0x09, starts no search.
        FTextEntered = c >= u' ' && c != 0x7f;
    }
    QLineEdit::keyPressEvent(event);
}

void TvokComboEdit::KeyUp(int key) {
    switch (key) {
    case Qt::Key_Backspace:
        // The base edit removed only the selected completion, so one typed character is chopped
        // too. "Moscow" with "cow" selected becomes "Mos", then "Mo" with the caret at 2.
        if (FHadSelSearch) {
            QString t = text();
            t.chop(1);
            setText(t);
            setCursorPosition(static_cast<int>(t.size()));
        }
        SearchTyped();
        break;
    case Qt::Key_Delete:
        // Deleting a selected completion leaves the typed text unchanged, so no new search is run.
        if (!FHadSelSearch)
            SearchTyped();
        break;
    default:
        if (FTextEntered)
            SearchTyped();
        break;
    }
}

void TvokComboEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    // Auto-repeated releases are skipped, and the search runs once on the real release.
    if (event->isAutoRepeat())
        return;
    if (FPopupForm && !ShiftHeld(event))
        KeyUp(event->key());
    // Reset after every release, even when KeyUp did not run.
    FHadSelSearch = false;
}

void TvokComboEdit::Click() {
    if (!DroppedDown())
        DropDownButtonClick();
}

void TvokComboEdit::focusInEvent(QFocusEvent* event) {
    // Qt gives the focus to a clicked control before the press reaches it;
    // the press that follows at once did not find the control focused.
    if (event->reason() == Qt::MouseFocusReason) {
        FFocusByPress = true;
        // The queued reset clears the flag after the pending events when no press arrives to
        // consume it.
        QMetaObject::invokeMethod(this, [this] { FFocusByPress = false; }, Qt::QueuedConnection);
    }
    QLineEdit::focusInEvent(event);
}

void TvokComboEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        FHaveFocusBeforeClick = hasFocus() && !FFocusByPress;
    FFocusByPress = false;
    QLineEdit::mousePressEvent(event);
}

void TvokComboEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // A release outside the control, after dragging away, makes no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}
