#pragma once
// What the combo box and the lookup combo box share: the value of the value
// protocol, the popup list (TvokPopupForm) with its search while typing, the
// keys that open, search and close it, and the list's sizes. Each control
// adds how its value follows a chosen row and when it completes the text.
#include "framework/controls/TsComboEdit.h"
#include "framework/text/Variant.h"

#include <QKeySequence>
#include <QPointer>

class TvokPopupForm;
struct TPopupNodeRec;

class TvokComboEdit : public TsComboEdit {
    Q_OBJECT
public:
    explicit TvokComboEdit(QWidget* parent = nullptr);
    ~TvokComboEdit() override;

    // True while SetVokVal writes the text.
    bool lvLockSynch = false;
    // True while the control moves the focus to itself; the popup stays meanwhile.
    bool FIsSetFocus = false;

    text::Variant GetVokVal() const { return FVokVal; }
    text::Variant VokVal() const { return FVokVal; }
    text::Variant Value() const { return FVokVal; }

    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int count) { FDropDownCount = count; }
    // The popup's width when it is made; 0 = the control's width.
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int width) { FDropDownWidth = width; }
    int ItemHeight() const { return FItemHeight; }
    // Values of 0 or less are ignored.
    void SetItemHeight(int height);
    bool DontHideBySearch() const { return FDontHideBySearch; }
    void SetDontHideBySearch(bool v);
    bool DontAddSelText() const { return FDontAddSelText; }
    void SetDontAddSelText(bool v) { FDontAddSelText = v; }
    bool EndArrow() const { return FEndArrow; }
    void SetEndArrow(bool v);
    QKeyCombination PopupKey() const { return FPopupKey; }
    void SetPopupKey(QKeyCombination key) { FPopupKey = key; }

    TvokPopupForm* PopupForm() const;
    void CloseUp() override;
    // The drop-down button: takes the focus first, then toggles the list.
    void DropDownButtonClick();

    // Offers nodeText as the completion of the typed text when the selection
    // reaches the end of the text: the rest of it from the caret on, appended
    // behind the caret and selected (with AutoSelect on).
    void AutoCompleteText(const QString& nodeText);
    // The row the user chose in the list.
    virtual void AcceptRow(const TPopupNodeRec& row) = 0;

signals:
    void OnChange();
    void OnChangeValue();
    void OnDropDown();
    void OnCloseUp(bool Accept);

protected:
    // Makes the popup when there is none yet.
    void CreatePopup();
    // Opens the made and filled popup under the control, the control focused.
    void ShowDropDown();
    // After the window has set the control up: the button width and the row
    // height fitted to the control.
    void LoadedSizes();
    void TakeFocus();
    // The search while typing, with the text before the selection.
    void SearchTyped(const QString& text = QString());

    // Key down of the editable control; true when the key is swallowed.
    bool KeyDownEditable(QKeyEvent* event);
    // Whether nodeText may complete the typed text.
    virtual bool CompletionFits(const QString& nodeText) const;
    // Whether a key that does nothing else opens the list.
    virtual bool KeyOpensList(int key) const;
    // Key up after the platform's handling, with a popup and no shift key held.
    virtual void KeyUp(int key);
    // A click on the edit (the left button released over it).
    virtual void Click();
    // Text changes of the edit, the user's and the program's.
    virtual void Change();

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    static bool IsModifierKey(int key);
    // A shift state of the platform: Shift, Ctrl or Alt held.
    static bool ShiftHeld(const QKeyEvent* event);

    text::Variant FVokVal = text::Variant::Null();
    QPointer<TvokPopupForm> FPopupForm;
    bool FIsButtonClick = false;
    bool FHadSelSearch = false;
    bool FTextEntered = false;
    bool FHaveFocusBeforeClick = false;

private:
    QKeyCombination FPopupKey{Qt::AltModifier, Qt::Key_Down};
    int FDropDownCount = 16;
    int FItemHeight = 20;
    int FDropDownWidth = 0;
    bool FEndArrow = true;
    bool FDontHideBySearch = false;
    bool FDontAddSelText = false;
    bool FClosing = false;
    // The focus came with the press being delivered now.
    bool FFocusByPress = false;
};
