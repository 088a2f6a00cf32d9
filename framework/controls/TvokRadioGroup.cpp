#include "framework/controls/TvokRadioGroup.h"

#include "framework/controls/T_DataFld.h"
#include "framework/controls/VokValue.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

TvokRadioGroup::TvokRadioGroup(QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), layout_(new QVBoxLayout(this)) {
    connect(buttons_, &QButtonGroup::idClicked, this, &TvokRadioGroup::ButtonClicked);
}

void TvokRadioGroup::SetItems(const QStringList& items) {
    for (QAbstractButton* b : buttons_->buttons()) {
        buttons_->removeButton(b);
        delete b;
    }
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new QRadioButton(items_[i], this);
        buttons_->addButton(b, i);
        layout_->addWidget(b);
    }
    itemIndex_ = std::min(itemIndex_, static_cast<int>(items_.size()) - 1);
    if (itemIndex_ >= 0)
        buttons_->button(itemIndex_)->setChecked(true);
}

void TvokRadioGroup::SetItemIndex(int index) {
    index = std::clamp(index, -1, static_cast<int>(items_.size()) - 1);
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    if (index < 0) {
        // An exclusive group keeps one button checked; unchecking needs it lifted.
        buttons_->setExclusive(false);
        for (QAbstractButton* b : buttons_->buttons())
            b->setChecked(false);
        buttons_->setExclusive(true);
    } else {
        buttons_->button(index)->setChecked(true);
    }
    emit OnChange();
}

text::Variant TvokRadioGroup::GetVokVal() const {
    if (itemIndex_ < 0)
        return text::Variant::Null();
    return itemIndex_;
}

void TvokRadioGroup::SetVokVal(const text::Variant& vfValue) {
    const int index = vfValue.isBlank() ? -1 : static_cast<int>(vfValue.toInt());
    if (index == itemIndex_)
        return;
    vok::WithLock(lvLockSynch, [&] { SetItemIndex(index); });
}

void TvokRadioGroup::ButtonClicked(int id) {
    SetItemIndex(id);
    Click();
}

void TvokRadioGroup::Click() {
    vok::FinishChange(*this, [this] { emit OnClick(); });
}
