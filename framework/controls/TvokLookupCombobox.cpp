/*
 * Lookup combo box whose value is the key of a popup row. Rows are filled from a data set into the
 * popup tree, FindRow scans them by key, and UpdateTextFromValue shows the text of the value's
 * row. Each value change passes through ChangeValue, which keeps the old value and emits
 * OnChangeValue, queued when AsyncChangeEvent is set. Accepting a row sets the text and the value
 * together. A backspace, delete or cut that empties the text makes the value Null, and leaving the
 * control rewrites the text from the value.
 */
#include "framework/controls/TvokLookupCombobox.h"

#include "framework/controls/TvokPopupForm.h"
#include "framework/controls/VokValue.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QScreen>
#include <memory>

TvokLookupCombobox::TvokLookupCombobox(QWidget* parent) : TvokComboEdit(parent) {}

// ---- value and text ----

void TvokLookupCombobox::ChangeValue(const text::Variant& v) {
    // An equal value leaves OldValue untouched and emits nothing.
    if (vok::SameValue(v, FVokVal))
        return;
    FOldValue = FVokVal;
    FVokVal = v;
    // Without a connected receiver the value is still stored; only the signal is skipped.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TvokComboEdit::OnChangeValue)))
        return;
    if (FAsyncChangeEvent)
        // Behind whatever the event queue holds already, like a posted message.
        QMetaObject::invokeMethod(this, [this] { emit OnChangeValue(); }, Qt::QueuedConnection);
    else
        emit OnChangeValue();
}

void TvokLookupCombobox::SetValueAndText(const QString& text, const text::Variant& v, bool closeUp) {
    setText(text);
    ChangeValue(v);
    // Cleared here too because setText with an unchanged text fires no textChanged, so Change
    // would not run.
    lvLockSynch = false;
    if (closeUp && DroppedDown())
        CloseUp();
}

TVirtualNode* TvokLookupCombobox::FindRow(const text::Variant& key) const {
    if (!FPopupForm)
        return nullptr;
    // A linear scan in tree order, so with duplicate keys the first row wins.
    for (TVirtualNode* n : FPopupForm->Tree()->AllNodes())
        if (const TPopupNodeRec* rec = TvokPopupForm::Rec(n); rec && vok::SameValue(rec->Key, key))
            return n;
    return nullptr;
}

void TvokLookupCombobox::UpdateTextFromValue() {
    // With a value and a popup, the text becomes the row's text, or empty when there is no row. A
    // read-only control with no rows goes to the second branch instead, which clears the text
    // unless TextIsSet.
    if (!FVokVal.isNull() && FPopupForm && (!FVokReadOnly || RecordCount() > 0)) {
        const TPopupNodeRec* row = TvokPopupForm::Rec(FindRow(FVokVal));
        setText(row ? row->Text : QString());
    } else if (!TextIsSet) {
        setText(QString());
    }
}

void TvokLookupCombobox::SetVokVal(const text::Variant& AValue) {
    TextIsSet = false;
    // TextIsSet is cleared even when the value turns out unchanged.
    const text::Variant v = AValue.isBlank() ? text::Variant::Null() : AValue;
    if (vok::SameValue(v, FVokVal))
        return;
    ChangeValue(v);
    // Per the header, lvLockSynch is raised while the text is rewritten, so OnChange handlers see
    // the window's own write.
    vok::WithLock(lvLockSynch, [this] { UpdateTextFromValue(); });
}

void TvokLookupCombobox::Change() {
    emit OnChange();
    lvLockSynch = false;
}

void TvokLookupCombobox::AcceptRow(const TPopupNodeRec& row) { SetValueAndText(row.Text, row.Key, true); }

void TvokLookupCombobox::NullWhenEmpty() {
    if (text().isEmpty())
        SetValueAndText(QString(), text::Variant::Null(), false);
}

void TvokLookupCombobox::SetDropDownWidth(int width) {
    if (width == DropDownWidth())
        return;
    // With the control at global x 1700, width 150, on a screen from x 0 and 1920 wide: a request
    // of 400 is cut to 220, and a request of 100 is raised to 150.
    const int left = mapToGlobal(QPoint(0, 0)).x();
    const QRect screenRect = screen()->geometry();
    if (width < this->width())
        width = this->width();
    if (left + width > screenRect.x() + screenRect.width())
        width = screenRect.x() + screenRect.width() - left;
    TvokComboEdit::SetDropDownWidth(width);
}

// ---- the rows ----

void TvokLookupCombobox::FillPopupTree(TDataSet& ds, const QString& KeyField, const QString& ListField,
                                       const QString& ColumnProps) {
    // The popup is made on the first fill, and the text is refreshed afterwards, so a value set
    // before the rows existed now shows its text.
    CreatePopup();
    FPopupForm->FillFromDataSet(ds, KeyField, ColumnProps, ListField);
    UpdateTextFromValue();
}

void TvokLookupCombobox::RefreshPopupTree(TDataSet& ds) {
    if (!FPopupForm)
        return;
    FPopupForm->FillRows(ds);
    UpdateTextFromValue();
}

void TvokLookupCombobox::AddNonDSItem(const text::Variant& keyValue, const QString& keyName) {
    if (!FPopupForm)
        return;
    auto rec = std::make_unique<TPopupNodeRec>();
    rec->Key = keyValue;
    rec->Text = keyName;
    // Inserted at index 0 under the root, so the row appears first.
    FPopupForm->Tree()->InsertChild(nullptr, 0)->Data = std::move(rec);
}

void TvokLookupCombobox::ClearRecords() {
    if (FPopupForm)
        FPopupForm->Tree()->Clear();
}

bool TvokLookupCombobox::PopupIsCreated() const { return FPopupForm != nullptr; }

// Counts the root rows, the program's own rows included.
int TvokLookupCombobox::RecordCount() const { return FPopupForm ? FPopupForm->Tree()->RootNodeCount() : 0; }

void TvokLookupCombobox::AddButtonsFromPopupMenu(QMenu* APopupMenu) {
    CreatePopup();
    FPopupForm->AddButtonsFromPopupMenu(APopupMenu);
}

text::Variant TvokLookupCombobox::GetRecordValue(const text::Variant& AKeyValue, const QString& AListField) const {
    const TPopupNodeRec* row = TvokPopupForm::Rec(FindRow(AKeyValue));
    if (!row)
        return text::Variant::Null();
    // A non-null row means the popup exists, so FPopupForm is not null here.
    if (AListField.isEmpty() || AListField == FPopupForm->ListField)
        return vok::FromQ(row->Text);
    const int index = FPopupForm->ExtraFieldIndex(AListField);
    if (index < 0 || !row->Values)
        return text::Variant::Null();
    return row->Values->GetValue(index);
}

text::Variant TvokLookupCombobox::GetFirstRecordNotWithKeyValue(const text::Variant& AValue) const {
    // Without a popup the result is an Empty variant, not Null.
    if (!FPopupForm)
        return {};
    for (TVirtualNode* n : FPopupForm->Tree()->AllNodes())
        if (const TPopupNodeRec* rec = TvokPopupForm::Rec(n); rec && !vok::SameValue(rec->Key, AValue))
            return rec->Key;
    return text::Variant::Null();
}

text::Variant TvokLookupCombobox::KeyValueSelectedInTree() const {
    if (FPopupForm)
        for (TVirtualNode* n : FPopupForm->Tree()->AllNodes())
            if (FPopupForm->Tree()->Selected(n))
                if (const TPopupNodeRec* rec = TvokPopupForm::Rec(n))
                    return rec->Key;
    return text::Variant::Null();
}

void TvokLookupCombobox::GoToFirstRecord() {
    if (!FPopupForm || FPopupForm->Tree()->RootNodeCount() == 0)
        return;
    TVirtualNode* first = FPopupForm->Tree()->AllNodes().front();
    if (!TvokPopupForm::Rec(first))
        return;
    FPopupForm->Tree()->SetFocusedNode(first);
    // Accepting the focused row makes the first row the value and its text the text.
    FPopupForm->AcceptFocusedNode();
}

void TvokLookupCombobox::LocateByText(const QString& Text) {
    if (FPopupForm)
        FPopupForm->LocateByText(Text);
}

void TvokLookupCombobox::SetRecordsFilter(const QString& AFilterField, const text::Variant& AFilterVal) {
    if (!FPopupForm)
        return;
    FPopupForm->FilterField = AFilterField;
    FPopupForm->FilterVal = AFilterVal;
    // The current search text is run again so that the new filter takes effect.
    FPopupForm->SearchByText(FPopupForm->Tree()->SearchText(), true, false);
    if (AFilterField.isEmpty() || FVokVal.isNull())
        return;
    // The value stays while its row passes the filter (a row of the program's
    // own, or a field that is no extra field, passes any).
    const TPopupNodeRec* row = TvokPopupForm::Rec(FindRow(FVokVal));
    const bool passes = row ? FPopupForm->PassesFilter(*row) : vok::SameValue(text::Variant::Null(), AFilterVal);
    if (!passes)
        SetVokVal(text::Variant::Null());
}

// ---- the list ----

void TvokLookupCombobox::DropDown() {
    if (DroppedDown())
        return;
    CreatePopup();
    if (ButtonClickAssigned())
        return; // the handler of the button replaces the list
    // The list opens with the value's row focused.
    if (!FVokVal.isNull())
        if (TVirtualNode* row = FindRow(FVokVal))
            FPopupForm->Tree()->SetFocusedNode(row);
    ShowDropDown();
}

// ---- keyboard, mouse and clipboard ----

bool TvokLookupCombobox::KeyOpensList(int key) const { return key != Qt::Key_Backspace && key != Qt::Key_Delete; }

void TvokLookupCombobox::KeyUp(int key) {
    switch (key) {
    case Qt::Key_Backspace:
        TvokComboEdit::KeyUp(key);
        NullWhenEmpty();
        break;
    case Qt::Key_Delete:
        // Delete always searches here, with the whole text after a selected completion was
        // deleted, otherwise with an empty string.
        SearchTyped(FHadSelSearch ? text() : QString());
        NullWhenEmpty();
        break;
    default:
        TvokComboEdit::KeyUp(key);
        break;
    }
}

void TvokLookupCombobox::Click() {
    // Only the click that brings the focus opens the list; clicking an already focused control
    // just places the caret.
    if (!DroppedDown() && !FHaveFocusBeforeClick)
        DropDownButtonClick();
}

void TvokLookupCombobox::keyPressEvent(QKeyEvent* event) {
    const bool cut = event->matches(QKeySequence::Cut);
    // The shortcut is accepted and dropped, so the base edit never sees it.
    if ((cut || event->matches(QKeySequence::Paste)) && FVokReadOnly) {
        event->accept();
        return;
    }
    TvokComboEdit::keyPressEvent(event);
    // A cut that empties the text makes the value Null.
    if (cut)
        NullWhenEmpty();
}

void TvokLookupCombobox::focusOutEvent(QFocusEvent* event) {
    // When the focus moves to the popup, the typed text stays; any other loss of focus replaces it
    // with the value's text, dropping unmatched typing.
    if (event->reason() != Qt::PopupFocusReason)
        UpdateTextFromValue();
    QLineEdit::focusOutEvent(event);
}

void TvokLookupCombobox::contextMenuEvent(QContextMenuEvent* event) {
    // The unique_ptr deletes the menu once exec returns.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (FVokReadOnly && (name == QLatin1String("edit-cut") || name == QLatin1String("edit-paste")))
            action->setEnabled(false);
        if (name == QLatin1String("edit-cut"))
            connect(action, &QAction::triggered, this, &TvokLookupCombobox::NullWhenEmpty);
    }
    menu->exec(event->globalPos());
}
