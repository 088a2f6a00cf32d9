#pragma once
// Group of radio buttons of the value protocol: the value is the chosen item's
// index, Null while none is chosen.
#include "framework/text/Variant.h"

#include <QGroupBox>
#include <QStringList>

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

    QStringList items_;
    int itemIndex_ = -1;
    QButtonGroup* buttons_;
    QVBoxLayout* layout_;
};
