#pragma once
// File name editor of the value protocol: an edit with a browse button; the
// value is its text, Null while the text is empty.
#include "framework/text/Variant.h"

#include <QLineEdit>

class T_DataFld;

class TvokFilenameEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TvokFilenameEdit(QWidget* parent = nullptr);

    bool lvLockSynch = false;
    // Not owned.
    T_DataFld* DataFld = nullptr;
    // The file types the browse dialog offers, in Qt's form ("DB (*.fdb);;All files (*)").
    QString Filter;

    text::Variant GetVokVal() const;
    void SetVokVal(const text::Variant& vfValue);

    // The browse button: asks for a file; the chosen name becomes the text as the user's edit.
    void Browse();

signals:
    void OnChange();

private:
    void Change();
};
