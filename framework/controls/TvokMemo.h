#pragma once
// Multi-line editor of the value protocol; the value is the whole text with
// lines joined by CR LF, and a user's edit is mirrored into DataFld.
#include "framework/text/Variant.h"

#include <QPlainTextEdit>

class T_DataFld;

class TvokMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TvokMemo(QWidget* parent = nullptr);

    bool lvLockSynch = false;
    // Not owned.
    T_DataFld* DataFld = nullptr;

    text::Variant GetVokVal() const;
    void SetVokVal(const text::Variant& vfValue);
    text::Variant Value() const { return GetVokVal(); }
    void SetValue(const text::Variant& v) { SetVokVal(v); }

signals:
    void OnChange();

private:
    void Change();
};
