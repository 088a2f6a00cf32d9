#pragma once
// "Настройка Firebird": the machine's Firebird services, the selected one's card
// and the installation of servers and client libraries.
#include <QDialog>

class TFormFirebird : public QDialog {
    Q_OBJECT
public:
    explicit TFormFirebird(QWidget* owner = nullptr);
    ~TFormFirebird() override;

    // Creates the window, shows it modally and frees it; a failure is shown
    // in a message box.
    static void FormOpen(QWidget* owner = nullptr);
};
