/*
 * Shows one radio button per item and keeps itemIndex_ as the value, with -1 for no choice;
 * clicks, SetItemIndex and SetVokVal all go through SetItemIndex, which keeps the button group,
 * the Tab stop and OnChange in step.
 */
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
    // The id of a button is the index of its item, as given in SetItems.
    connect(buttons_, &QButtonGroup::idClicked, this, &TvokRadioGroup::ButtonClicked);
}

void TvokRadioGroup::SetItems(const QStringList& items) {
    // The buttons wait for the new items unchecked, out of the group and
    // hidden; an exclusive group keeps one checked unless it is lifted.
    buttons_->setExclusive(false);
    for (QAbstractButton* b : made_) {
        b->setChecked(false);
        buttons_->removeButton(b);
        b->hide();
    }
    buttons_->setExclusive(true);
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        // A new button is made only when the items outnumber the buttons made before.
        if (i == made_.size()) {
            made_.append(new QRadioButton(this));
            layout_->addWidget(made_.back());
        }
        QAbstractButton* b = made_[i];
        b->setText(items_[i]);
        buttons_->addButton(b, i);
        b->show();
    }
    // The choice is clamped to the new count without firing OnChange, e.g. 4 with three items
    // becomes 2, and an empty list gives -1.
    itemIndex_ = std::min(itemIndex_, static_cast<int>(items_.size()) - 1);
    if (itemIndex_ >= 0)
        buttons_->button(itemIndex_)->setChecked(true);
    KeepTabStopOnChoice();
}

void TvokRadioGroup::KeepTabStopOnChoice() {
    const int stop = std::max(itemIndex_, 0);
    for (int i = 0; i < items_.size(); ++i) {
        QAbstractButton* b = made_[i];
        const Qt::FocusPolicy policy = b->focusPolicy();
        // Only the TabFocus bit changes; the button's other focus bits stay.
        b->setFocusPolicy(i == stop ? static_cast<Qt::FocusPolicy>(policy | Qt::TabFocus)
                                    : static_cast<Qt::FocusPolicy>(policy & ~Qt::TabFocus));
    }
}

void TvokRadioGroup::SetItemIndex(int index) {
    // E.g. 7 with three items becomes 2, and -5 becomes -1.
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
    KeepTabStopOnChoice();
    emit OnChange();
}

text::Variant TvokRadioGroup::GetVokVal() const {
    if (itemIndex_ < 0)
        return text::Variant::Null();
    return itemIndex_;
}

void TvokRadioGroup::SetVokVal(const text::Variant& vfValue) {
    // Blank values clear the choice.
    const int index = vfValue.isBlank() ? -1 : static_cast<int>(vfValue.toInt());
    if (index == itemIndex_)
        return;
    vok::WithLock(lvLockSynch, [&] { SetItemIndex(index); });
}

void TvokRadioGroup::ButtonClicked(int id) {
    // Clicking the already chosen button fires no OnChange, but OnClick still fires.
    SetItemIndex(id);
    Click();
}

void TvokRadioGroup::Click() {
    vok::FinishChange(*this, [this] { emit OnClick(); });
}
