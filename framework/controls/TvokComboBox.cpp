/*
 * Keeps three things in step: the text, the item index found by matching the text against Items
 * without case, and the value. The value is the matching key when Items and KeyItems have equal
 * counts, and the text otherwise. Text changes run through Change into UpdateValueFromText.
 * SetVokVal goes the other way, from the value to the item text. lvLockSynch holds back
 * OnChangeValue while the code itself sets the text. The popup tree is filled on DropDown, and
 * csDropDownList turns keys and clicks into opening the list.
 */
#include "framework/controls/TvokComboBox.h"

#include "framework/controls/TvokPopupForm.h"
#include "framework/controls/VokValue.h"

#include <QAction>
#include <QKeyEvent>

namespace {

// Only A–Z are shifted, by 'a' − 'A' = 32: "Ab" becomes "ab", while other letters stay as they
// are.
QString AsciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

} // namespace

TvokComboBox::TvokComboBox(QWidget* parent) : TvokComboEdit(parent) {
    // Built in code, the control is complete at once: the value starts from the (empty) text.
    UpdateValueFromText();
}

// ---- value and text ----

void TvokComboBox::ChangeValue(const text::Variant& v) {
    // Values that give the same text count as unchanged, so they neither replace FVokVal nor fire
    // OnChangeValue.
    if (v.toString() == FVokVal.toString())
        return;
    FVokVal = v;
    if (!lvLockSynch)
        emit OnChangeValue();
}

void TvokComboBox::UpdateItemIndex(int index) {
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    // The glyph action is created on the first call that has an OnGetImageIndex handler.
    // Images.value gives a null icon for −1 or any index out of range.
    if (OnGetImageIndex) {
        int image = -1;
        OnGetImageIndex(this, image);
        if (!FGlyph)
            FGlyph = addAction(QIcon(), QLineEdit::LeadingPosition);
        FGlyph->setIcon(Images.value(image));
    }
}

// The first match wins, so with duplicate texts the lowest index is chosen.
int TvokComboBox::IndexOfText(const QString& text) const {
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TvokComboBox::UpdateValueFromText() {
    const QString t = text();
    if (FItems.isEmpty()) {
        UpdateItemIndex(-1);
        if (FStyle == csDropDownList && !t.isEmpty()) {
            setText(QString()); // recalculates through the text change
            return;
        }
        ChangeValue(t.isEmpty() ? text::Variant::Null() : text::Variant(vok::FromQ(t)));
        lvLockSynch = false;
        return;
    }
    const int index = IndexOfText(t);
    UpdateItemIndex(index);
    // With Items {Red, Green} and KeyItems {r, g}, the text "green" gives index 1 and the value
    // "g". The text "blue" is cleared in csDropDownList. In csDropDown it gives index −1 and
    // leaves the value as it was. Without keys, the value becomes "blue".
    if (FStyle == csDropDownList && index < 0 && !t.isEmpty()) {
        setText(QString());
        return;
    }
    if (t.isEmpty() && index < 0) {
        ChangeValue(text::Variant::Null());
        return;
    }
    if (FItems.size() == FKeyItems.size()) {
        if (index >= 0)
            ChangeValue(vok::FromQ(FKeyItems[index]));
    } else {
        ChangeValue(vok::FromQ(t));
    }
    lvLockSynch = false;
}

void TvokComboBox::Change() {
    UpdateValueFromText();
    emit OnChange();
}

// Keys are matched without case, and a value that matches no key shows its own text. When the text
// already reads that way, nothing changes, not even the value.
void TvokComboBox::SetVokVal(const text::Variant& AValue) {
    QString s = vok::ValueText(AValue);
    if (FItems.size() == FKeyItems.size())
        for (int i = 0; i < FKeyItems.size(); ++i)
            if (FKeyItems[i].compare(s, Qt::CaseInsensitive) == 0) {
                s = FItems[i];
                break;
            }
    if (s == text())
        return;
    ChangeValue(AValue);
    vok::WithLock(lvLockSynch, [&] { setText(s); });
}

// An index past the end is ignored and a negative one empties the text; the value is then rebuilt
// from the new text.
void TvokComboBox::SetItemIndex(int index) {
    if (index == FItemIndex || index >= FItems.size())
        return;
    UpdateItemIndex(index);
    setText(index < 0 ? QString() : FItems[index]);
    UpdateValueFromText();
}

// ---- lists ----

void TvokComboBox::ListChanged() {
    // Emptying the tree makes its row count differ from Items, so the next FillPopupTree builds it
    // again.
    if (FPopupForm)
        FPopupForm->Tree()->Clear();
}

void TvokComboBox::AddPair(const QString& AStr, const QString& AKeyStr) {
    FItems.append(AStr);
    FKeyItems.append(AKeyStr);
    ListChanged();
}

void TvokComboBox::AddItem(const QString& AStr) {
    FItems.append(AStr);
    ListChanged();
}

void TvokComboBox::ClearPair() { ListChanged(); }

void TvokComboBox::SetItems(const QStringList& items) {
    FItems = items;
    ListChanged();
}

void TvokComboBox::SetKeyItems(const QStringList& keys) {
    FKeyItems = keys;
    ListChanged();
}

void TvokComboBox::FillPopupTree() {
    if (!FPopupForm)
        return;
    TVirtualSearchStringTree* tree = FPopupForm->Tree();
    if (tree->RootNodeCount() == FItems.size())
        return;
    tree->BeginUpdate();
    tree->Clear();
    const bool keyed = FItems.size() == FKeyItems.size();
    for (int i = 0; i < FItems.size(); ++i) {
        TVirtualNode* node = tree->AddChild(nullptr);
        auto rec = std::make_unique<TPopupNodeRec>();
        rec->Text = FItems[i];
        rec->Index = i;
        // A row carries a key only when every item has one.
        if (keyed)
            rec->Key = vok::FromQ(FKeyItems[i]);
        node->Data = std::move(rec);
    }
    tree->EndUpdate();
    FPopupForm->AdjustHeight();
    // After a fill, the list is positioned on the row of the current text.
    if (!text().isEmpty())
        FPopupForm->LocateByText(text());
}

// ---- properties ----

void TvokComboBox::SetStyle(TComboBoxStyle style) {
    FStyle = style;
    if (style == csDropDownList)
        AutoSelect = false;
    setAcceptDrops(style != csDropDownList);
}

void TvokComboBox::SetDefaultText(const QString& text) {
    FDefaultText = text;
    setPlaceholderText(text);
}

// The lock keeps the first value computed at setup from firing OnChangeValue.
void TvokComboBox::Loaded() {
    lvLockSynch = true;
    UpdateValueFromText();
    lvLockSynch = false;
    LoadedSizes();
}

// ---- the list ----

void TvokComboBox::DropDown() {
    // A csSimple box never opens a list; a call only closes one that is already open.
    if (FStyle == csSimple) {
        if (DroppedDown())
            CloseUp();
        return;
    }
    if (DroppedDown())
        return;
    CreatePopup();
    FillPopupTree();
    ShowDropDown();
}

bool TvokComboBox::CompletionFits(const QString& nodeText) const {
    const QString t = text();
    return AsciiLower(nodeText.left(t.size())) == AsciiLower(t);
}

void TvokComboBox::AcceptRow(const TPopupNodeRec& row) {
    setText(row.Text);
    if (FStyle == csDropDownList) {
        setCursorPosition(0);
        deselect();
    }
    if (DroppedDown())
        CloseUp();
}

// ---- keyboard and mouse ----

void TvokComboBox::KeyDownList(QKeyEvent* event) {
    const int key = event->key();
    // PopupKey, or any key without Shift other than Return, Enter or Escape, opens the list and
    // moves focus into it. The event is accepted either way, so a list-only box never takes typed
    // text.
    if (event->keyCombination() == PopupKey() || !ShiftHeld(event)) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) {
            if (!DroppedDown())
                DropDown();
            if (FPopupForm && DroppedDown())
                FPopupForm->DoFocus();
        }
    }
    event->accept();
}

void TvokComboBox::keyPressEvent(QKeyEvent* event) {
    // Modifier keys alone go to the base class, so pressing Shift or Ctrl does not open the list.
    if (FStyle == csDropDownList && !IsModifierKey(event->key()))
        KeyDownList(event);
    else
        TvokComboEdit::keyPressEvent(event);
}

void TvokComboBox::KeyUp(int key) {
    if (FStyle != csDropDownList)
        TvokComboEdit::KeyUp(key);
}

void TvokComboBox::Click() {
    if (FStyle != csDropDownList)
        TvokComboEdit::Click();
}

// In a list-only box any press records the focus. Only the left button takes focus and opens the
// list through the button's path.
void TvokComboBox::mousePressEvent(QMouseEvent* event) {
    if (FStyle != csDropDownList) {
        TvokComboEdit::mousePressEvent(event);
        return;
    }
    FHaveFocusBeforeClick = hasFocus();
    if (event->button() != Qt::LeftButton)
        return;
    if (!hasFocus())
        TakeFocus();
    DropDownButtonClick();
}

void TvokComboBox::focusOutEvent(QFocusEvent* event) {
    // The check is skipped when focus moves into the popup. It also needs a non-Null value, custom
    // text not allowed, and keyed items.
    if (event->reason() != Qt::PopupFocusReason && FStyle != csDropDownList && !CanHaveCustomText &&
        !FVokVal.isNull() && FItems.size() == FKeyItems.size()) {
        // A typed text that matches no item gives way to the text of the value's item.
        const QString key = vok::ToQ(FVokVal.toString());
        for (int i = 0; i < FKeyItems.size(); ++i)
            if (FKeyItems[i].compare(key, Qt::CaseInsensitive) == 0) {
                if (text() != FItems[i])
                    setText(FItems[i]);
                break;
            }
    }
    QLineEdit::focusOutEvent(event);
}

void TvokComboBox::contextMenuEvent(QContextMenuEvent* event) {
    // A list-only box shows no edit menu, so cut and paste cannot change its text.
    if (FStyle == csDropDownList)
        return;
    QLineEdit::contextMenuEvent(event);
}
