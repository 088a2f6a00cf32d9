#include "converter/ui/TFormFirebird.h"

#include "converter/role/TParam.h"
#include "converter/servers/TFirebird.h"
#include "framework/controls/TLoadingFrame.h"
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/dialogs/TFormHelp.h"
#include "framework/help/HelpSites.h"
#include "framework/help/T_Help.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/qt/ModalHooks.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <stdexcept>

TFormFirebird::TFormFirebird(QWidget* owner) : QDialog(owner) {
    if (rcParam == nullptr || rcParam->rFirebirdList == nullptr)
        throw std::runtime_error("Нет списка служб Firebird");
    Pause = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    BuildForm();
}

TFormFirebird::~TFormFirebird() {
    // An action's worker is joined before its action returns; this is the
    // last guard should the window go while one runs.
    if (worker_.joinable())
        worker_.join();
    frame_.reset();
    // The children go after this object: none of them may call back into it.
    VST->OnGetText = nullptr;
    VST->selectionModel()->disconnect(this);
    EditFirebirdPort->disconnect(this);
    ComboBoxServiceStartType->disconnect(this);
    rgDBBackupFBVerNum->disconnect(this);
}

void TFormFirebird::FormOpen(QWidget* owner) {
    try {
        TFormFirebird form(owner);
        form.hide();
        form.ActFormInitExecute();
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
        ModalHooks::Exec(form);
        form.ActFormFreeExecute();
    } catch (const std::exception& e) {
        ShowInfMessage(std::string("Ошибка загрузки формы\r\nTFormFirebird\r\n") + e.what(), TMsgDlgType::mtError);
    }
}

TFirebird& TFormFirebird::List() const { return *rcParam->rFirebirdList; }

QString TFormFirebird::OneLineQ(const std::string& value) { return QString::fromStdString(text::OneLine(value)); }

int TFormFirebird::ChosenFBNum() const { return rgDBBackupFBVerNum->ItemIndex() + 2; }

void TFormFirebird::ActFormInitExecute() {
    cServiceName.clear();
    // The list was read at start-up; a conversion or anyone else may have
    // stopped or disabled a service since. The window shows what the service
    // manager says now, as it does after each of its actions. The main window
    // lets go of the list's items before it opens this one.
    EmptyTree();
    ReloadServices();
    ActSetFirebirdParam->setEnabled(false);
    EditMsAdmin->SetVokVal(List().IsMsAdmin ? "Есть" : "Нет");
    SetupTree();
    ComboBoxServiceStartType->SetItems(QString::fromStdString(T_Service::ServiceStartTypeList()).split(','));
    ActFormResetExecute();
}

void TFormFirebird::ActFormResetExecute() {
    ResetSystemClient();
    FillTree();
    ResetInstall();
    ResetProductClient();
}

void TFormFirebird::ActFormCloseExecute() { close(); }

void TFormFirebird::ActHelpExecute() {
    T_Help list(T_Help::kLevelTovan);
    list.Add(kCaption, help::PageUrl(kHelpPage), "", true, T_Help::kLevelEverybody);
    TFormHelp::FormOpen(&list);
}

void TFormFirebird::rgDBBackupFBVerNumChange() {
    if (Busy())
        return;
    try {
        if (const TFirebirdItem* item = List().FindByFBNum(ChosenFBNum()))
            cServiceName = item->ServiceName;
    } catch (const std::exception& e) {
        WriteLog(std::string("Warning: TFormFirebird.rgDBBackupFBVerNumChange: ") + e.what());
    }
    ActFormResetExecute();
}

void TFormFirebird::reject() {
    if (!Busy())
        QDialog::reject();
}

void TFormFirebird::closeEvent(QCloseEvent* event) {
    // An action runs to its end before the window may go.
    if (Busy())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

namespace fFirebird {

bool AskYesNo(const QString& cfText, QWidget* parent) {
    // Every question asks for a change that may take long or stop a server:
    // Enter answers No, consent is a deliberate "Да".
    ModalHooks::Question question{QMessageBox::Warning, QStringLiteral("Внимание"), cfText,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    return ModalHooks::Ask(parent != nullptr ? parent : QApplication::activeWindow(), question) == QMessageBox::Yes;
}

} // namespace fFirebird
