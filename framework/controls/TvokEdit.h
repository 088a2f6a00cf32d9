#pragma once
// One-line editor of the value protocol: the value is its text.
#include "framework/text/Variant.h"

#include <QLineEdit>

class TvokEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TvokEdit(QWidget* parent = nullptr);

    // True while SetVokVal writes the text, so OnChange handlers can tell their
    // window's own writes from the user's.
    bool lvLockSynch = false;

    // The text as a string; an empty text gives "", never Null.
    text::Variant GetVokVal() const;
    // Empty and Null clear the text; an unchanged text fires nothing.
    void SetVokVal(const text::Variant& vfValue);
    text::Variant VokVal() const { return GetVokVal(); }
    text::Variant Value() const { return GetVokVal(); }
    void SetValue(const text::Variant& v) { SetVokVal(v); }

signals:
    void OnChange();

private:
    void Change();
};
