#pragma once
// The framework's combo box: an edit with a drop-down button whose list is a
// popup search tree. Items are the texts shown, KeyItems their keys; the value
// is the key of the chosen item when every item has one, else the text. While
// the user types, the list is filtered to the items beginning with the text and
// the first match is offered as a completion selected behind the caret.
#include "framework/controls/TvokComboEdit.h"

#include <QIcon>
#include <QList>
#include <QStringList>
#include <functional>

class QAction;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TvokComboBox : public TvokComboEdit {
    Q_OBJECT
public:
    explicit TvokComboBox(QWidget* parent = nullptr);

    // Leaving the control keeps a text that matches no item.
    bool CanHaveCustomText = false;

    void SetVokVal(const text::Variant& AValue);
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
    bool AutoItemHeight() const { return FAutoItemHeight; }
    void SetAutoItemHeight(bool v) { FAutoItemHeight = v; }

    QList<QIcon> Images;
    std::function<void(TvokComboBox* Sender, int ItemIndex, int& ImageIndex)> OnGetItemImageIndex;
    std::function<void(TvokComboBox* Sender, int& ImageIndex)> OnGetImageIndex;

    void DropDown() override;
    void FillPopupTree();
    // After the window has set the control up: the value from the text, the
    // button width and the row height fitted to the control.
    void Loaded();
    // The row's text becomes the text; the value follows it.
    void AcceptRow(const TPopupNodeRec& row) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void KeyUp(int key) override;
    // A row completes the text only when it begins with it (ASCII letters
    // compared without case, other letters as they are).
    bool CompletionFits(const QString& nodeText) const override;
    void Click() override;
    void Change() override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ChangeValue(const text::Variant& v);
    void UpdateItemIndex(int index);
    void UpdateValueFromText();
    void ListChanged();
    void KeyDownList(QKeyEvent* event);
    int IndexOfText(const QString& text) const;

    QStringList FItems;
    QStringList FKeyItems;
    TComboBoxStyle FStyle = csDropDown;
    int FItemIndex = 0;
    bool FAutoItemHeight = false;
    QString FDefaultText;
    QAction* FGlyph = nullptr;
};
