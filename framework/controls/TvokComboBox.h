#pragma once
// The framework's combo box: an edit with a drop-down button whose list is a
// popup search tree. Items are the texts shown, KeyItems their keys; the value
// is the key of the chosen item when every item has one, else the text. While
// the user types, the list is filtered to the items beginning with the text and
// the first match is offered as a completion selected behind the caret.
#include "framework/text/Variant.h"

#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <functional>

class QAction;
class QToolButton;
class TvokPopupForm;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TvokComboBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TvokComboBox(QWidget* parent = nullptr);
    ~TvokComboBox() override;

    // True while SetVokVal (or Loaded) writes the text.
    bool lvLockSynch = false;
    // Leaving the control keeps a text that matches no item.
    bool CanHaveCustomText = false;
    // Typing selects the completion behind the caret (off in csDropDownList).
    bool AutoSelect = true;
    // True while the control moves the focus to itself; the popup stays meanwhile.
    bool FIsSetFocus = false;

    text::Variant GetVokVal() const { return FVokVal; }
    void SetVokVal(const text::Variant& AValue);
    text::Variant VokVal() const { return FVokVal; }
    text::Variant Value() const { return FVokVal; }
    void SetValue(const text::Variant& v) { SetVokVal(v); }

    void AddPair(const QString& AStr, const QString& AKeyStr);
    void AddItem(const QString& AStr);
    // Empties the popup list only; Items and KeyItems stay.
    void ClearPair();
    const QStringList& Items() const { return FItems; }
    void SetItems(const QStringList& items);
    const QStringList& KeyItems() const { return FKeyItems; }
    void SetKeyItems(const QStringList& keys);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle style);
    // The placeholder shown while the text is empty; it never becomes the text.
    const QString& DefaultText() const { return FDefaultText; }
    void SetDefaultText(const QString& text);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int count) { FDropDownCount = count; }
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int width) { FDropDownWidth = width; }
    int ItemHeight() const { return FItemHeight; }
    // Values of 0 or less are ignored.
    void SetItemHeight(int height);
    bool DontHideBySearch() const { return FDontHideBySearch; }
    void SetDontHideBySearch(bool v);
    bool DontAddSelText() const { return FDontAddSelText; }
    void SetDontAddSelText(bool v) { FDontAddSelText = v; }
    bool AutoItemHeight() const { return FAutoItemHeight; }
    void SetAutoItemHeight(bool v) { FAutoItemHeight = v; }
    bool EndArrow() const { return FEndArrow; }
    void SetEndArrow(bool v);
    int ButtonWidth() const;
    void SetButtonWidth(int width);
    QKeyCombination PopupKey() const { return FPopupKey; }
    void SetPopupKey(QKeyCombination key) { FPopupKey = key; }

    QList<QIcon> Images;
    std::function<void(TvokComboBox* Sender, int ItemIndex, int& ImageIndex)> OnGetItemImageIndex;
    std::function<void(TvokComboBox* Sender, int& ImageIndex)> OnGetImageIndex;

    bool DroppedDown() const { return FDroppedDown; }
    void DropDown();
    void CloseUp();
    // The drop-down button: takes the focus first, then toggles the list.
    void DropDownButtonClick();
    TvokPopupForm* PopupForm() const { return FPopupForm; }
    void FillPopupTree();
    // After the window has set the control up: the value from the text, the
    // button width and the row height fitted to the control.
    void Loaded();
    // Appends the rest of nodeText behind the caret, selected, when nodeText
    // begins with the text (ASCII letters compared without case).
    void AutoCompleteText(const QString& nodeText);

signals:
    void OnChange();
    void OnChangeValue();
    void OnDropDown();
    void OnCloseUp(bool Accept);
    void OnButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ChangeValue(const text::Variant& v);
    void UpdateItemIndex(int index);
    void UpdateValueFromText();
    void TextChanged();
    void ListChanged();
    void TakeFocus();
    bool KeyDownList(QKeyEvent* event);
    bool KeyDownEditable(QKeyEvent* event);
    int IndexOfText(const QString& text) const;

    text::Variant FVokVal = text::Variant::Null();
    TvokPopupForm* FPopupForm = nullptr;
    QKeyCombination FPopupKey{Qt::AltModifier, Qt::Key_Down};
    QStringList FItems;
    QStringList FKeyItems;
    TComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 16;
    int FItemHeight = 20;
    bool FIsButtonClick = false;
    bool FHadSelSearch = false;
    bool FTextEntered = false;
    int FItemIndex = 0;
    bool FAutoItemHeight = false;
    int FDropDownWidth = 0;
    bool FHaveFocusBeforeClick = false;
    bool FEndArrow = true;
    QString FDefaultText;
    bool FDontHideBySearch = false;
    bool FDontAddSelText = false;
    bool FDroppedDown = false;
    bool FClosing = false;
    int FButtonWidth = 0;
    QToolButton* FButton;
    QAction* FGlyph = nullptr;
};
