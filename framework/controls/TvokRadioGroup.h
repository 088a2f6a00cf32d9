#pragma once
// Group of radio buttons of the value protocol: the value is the chosen item's
// index, Null while none is chosen.
//
// The keyboard enters the group as it enters a group of Windows: Tab lands on
// the chosen item (the first while none is chosen), the arrows move within.
// An item's button once made is kept for the items set later: a new widget
// joins the end of its window's tab order, and the group keeps its place.
#include "framework/text/Variant.h"

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;
class T_DataFld;

class TvokRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TvokRadioGroup(QWidget* parent = nullptr);

    bool lvLockSynch = false;
    // Not owned.
    T_DataFld* DataFld = nullptr;

    void SetItems(const QStringList& items);
    QStringList Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }
    // Kept within -1 .. count - 1; a change fires OnChange.
    void SetItemIndex(int index);

    text::Variant GetVokVal() const;
    // Empty and Null clear the choice; a value that is no integer throws text::VariantError.
    void SetVokVal(const text::Variant& vfValue);

signals:
    void OnChange();
    void OnClick();

private:
    void ButtonClicked(int id);
    void Click();
    // Only the chosen item's button is a Tab stop.
    void KeepTabStopOnChoice();

    QStringList items_;
    int itemIndex_ = -1;
    // The buttons of the items, in order; those beyond the items are hidden.
    QList<QAbstractButton*> made_;
    QButtonGroup* buttons_;
    QVBoxLayout* layout_;
};
