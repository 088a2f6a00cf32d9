#pragma once
// The data-driven sibling of the combo box: its rows come from a data set,
// each with a key (the key field), a text (the list field) and the values of
// extra fields shown as further columns. Its value is the key of the chosen
// row; typing only searches the list and never sets the value by itself, and
// leaving the control puts the text of the value back. The rows can be
// filtered by a field value, and value changes can be reported later, on the
// main thread in the order of its events (AsyncChangeEvent).
#include "framework/controls/TvokComboEdit.h"

class QMenu;
class TDataSet;
struct TVirtualNode;

class TvokLookupCombobox : public TvokComboEdit {
    Q_OBJECT
public:
    explicit TvokLookupCombobox(QWidget* parent = nullptr);

    // Set by a caller: a value without a row leaves the text as it is.
    // SetVokVal clears it.
    bool TextIsSet = false;

    // Empty and Null make the value Null; the text becomes the row's.
    void SetVokVal(const text::Variant& AValue);
    void SetValue(const text::Variant& v) { SetVokVal(v); }
    text::Variant KeyValue() const { return GetVokVal(); }
    void SetKeyValue(const text::Variant& v) { SetVokVal(v); }
    // The value before the last change.
    text::Variant OldValue() const { return FOldValue; }
    void SetOldValue(const text::Variant& v) { FOldValue = v; }
    // Cut and paste are refused; an empty list keeps the text empty.
    bool VokReadOnly() const { return FVokReadOnly; }
    void SetVokReadOnly(bool v) { FVokReadOnly = v; }
    // OnChangeValue is delivered later through the event queue.
    bool AsyncChangeEvent() const { return FAsyncChangeEvent; }
    void SetAsyncChangeEvent(bool v) { FAsyncChangeEvent = v; }
    // At least the control's width; no further than the right edge of the screen.
    void SetDropDownWidth(int width);

    // Fills the list from the data set: the rows' keys from KeyField, their
    // texts from ListField ("NAME;CODE;PRICE": the first is the text, the
    // others extra columns), the columns as ColumnProps describes them (a
    // JSON array of objects with Visible, AutoResize, Width, Caption). Then
    // the text of the value is shown. Throws for a field the data set lacks
    // and for a column description that is no list of objects or describes
    // more columns than there are.
    void FillPopupTree(TDataSet& ds, const QString& KeyField, const QString& ListField,
                       const QString& ColumnProps = QString());
    // The rows anew from the data set, with the fields of the last fill.
    void RefreshPopupTree(TDataSet& ds);
    // A row of the program's own at the top of the list.
    void AddNonDSItem(const text::Variant& keyValue, const QString& keyName);
    void ClearRecords();
    int RecordCount() const;
    bool PopupIsCreated() const;
    void AddButtonsFromPopupMenu(QMenu* APopupMenu);

    // The text of the row with the key, or with AListField one of the extra
    // fields, that row's value of it; Null when there is no such row or field.
    text::Variant GetRecordValue(const text::Variant& AKeyValue, const QString& AListField = QString()) const;
    // The key of the first row whose key is another; Null when none, Empty
    // without a list.
    text::Variant GetFirstRecordNotWithKeyValue(const text::Variant& AValue) const;
    // The key of the topmost selected row; Null when none.
    text::Variant KeyValueSelectedInTree() const;
    // The first row becomes the value.
    void GoToFirstRecord();
    void LocateByText(const QString& Text);
    // Shows only the rows whose AFilterField has AFilterVal (the search text
    // still applies); a value whose row no longer passes becomes Null. An
    // empty field name shows every row again.
    void SetRecordsFilter(const QString& AFilterField, const text::Variant& AFilterVal);

    void DoButtonClick() { DropDownButtonClick(); }
    void ManualHide() { CloseUp(); }
    void DropDown() override;
    // After the window has set the control up: the button width and the row
    // height fitted to the control.
    void Loaded() { LoadedSizes(); }
    void AcceptRow(const TPopupNodeRec& row) override;

protected:
    void Change() override;
    bool KeyOpensList(int key) const override;
    void KeyUp(int key) override;
    void Click() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ChangeValue(const text::Variant& v);
    void SetValueAndText(const QString& text, const text::Variant& v, bool closeUp);
    void UpdateTextFromValue();
    // After a cut or a deletion that left the text empty, the value is Null.
    void NullWhenEmpty();
    TVirtualNode* FindRow(const text::Variant& key) const;

    bool FVokReadOnly = false;
    bool FAsyncChangeEvent = false;
    text::Variant FOldValue;
};
