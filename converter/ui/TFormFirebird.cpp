#include "converter/ui/TFormFirebird.h"

TFormFirebird::TFormFirebird(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Настройка Firebird"));
}

TFormFirebird::~TFormFirebird() = default;

void TFormFirebird::FormOpen(QWidget* owner) {
    TFormFirebird form(owner);
    form.exec();
}
