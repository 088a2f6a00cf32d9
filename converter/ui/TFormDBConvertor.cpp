// The window's opening, its actions and the change handlers of its fields.
#include "converter/ui/TFormDBConvertor.h"

#include "converter/role/TParam.h"
#include "converter/ui/TFormFirebird.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokFilenameEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/controls/VokValue.h"
#include "framework/dialogs/TFormHelp.h"
#include "framework/help/HelpSites.h"
#include "framework/help/T_Help.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/qt/ModalHooks.h"
#include "framework/system/T_FileName.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

// A handler's failure reaches the user as a line of the log memo, never as
// an exception out of the event loop.
template <typename Fn>
void Guarded(TFormDBConvertor& form, const char* handler, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        const std::string text = std::string("Error: TFormDBConvertor.") + handler + ": " + e.what();
        WriteLog(text);
        form.MemoLog->appendPlainText(QString::fromStdString(text));
    }
}

} // namespace

TFormDBConvertor::TFormDBConvertor(QWidget* parent) : QDialog(parent), frameHost_(this) {
    setObjectName(QStringLiteral("FormDBConvertor"));
    setWindowTitle(QString::fromUtf8(kCaption));
    BuildActions();
    BuildControls();
    resize(717, 577);
}

TFormDBConvertor::~TFormDBConvertor() {
    // QDialog's destructor hides the window after this one has run, and what
    // that sets off (the focus leaving a typed file name: "editing finished")
    // would reach these handlers on what is only a QDialog by then. The
    // window's controls and actions are all its children: their connections
    // to it end here, before anything of it goes.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The converter's worker reaches this window until it ends.
    if (rDBConvertor)
        ActFormFreeExecute();
}

void TFormDBConvertor::FormOpen() {
    std::unique_ptr<TFormDBConvertor> form;
    try {
        form = std::make_unique<TFormDBConvertor>();
        form->hide();
        form->ActFormInitExecute();
        ModalHooks::Exec(*form);
        form->ActFormFreeExecute();
    } catch (const std::exception& e) {
        form.reset();
        WriteLog(std::string("Error: TFormDBConvertor.FormOpen: ") + e.what());
        ShowInfMessage(std::string("Ошибка загрузки формы\r\nTFormDBConvertor\r\n") + e.what(), TMsgDlgType::mtError);
    }
}

bool TFormDBConvertor::IsIdle() const {
    return rDBConvertor && rDBConvertor->lIsReady && !rDBConvertor->IsWorkerRunning();
}

bool TFormDBConvertor::IsRunning() const {
    return rDBConvertor && !rDBConvertor->lIsReady && rDBConvertor->IsWorkerRunning();
}

void TFormDBConvertor::ActFormInitExecute() {
    if (rcParam == nullptr)
        throw std::runtime_error("нет параметров программы");
    setWindowTitle(windowTitle() + QStringLiteral("   Версия: ") + vok::ToQ(rcParam->cApplicationVersion()));
    rDBConvertor = std::make_unique<TDBConvertor>(&frameHost_, [this] { ShowLog(); }, &mainThread_);
    ActDBReopenExecute();
    LabelWork->setText(vok::ToQ("\"" + rcParam->rDBWork->Caption + "\" база данных"));

    // The versions 2 to 4; the target's own is chosen.
    const QSignalBlocker detached(rgDBBackupFBVerNum);
    rgDBBackupFBVerNum->SetItems({});
    QStringList items;
    for (int n = 2; n <= 4; ++n)
        items << QStringLiteral("Firebird %1").arg(n);
    rgDBBackupFBVerNum->SetItems(items);
    const int target = rcParam->rDBFix->FBNum();
    if (target >= 2 && target <= 4)
        rgDBBackupFBVerNum->SetItemIndex(target - 2);
}

void TFormDBConvertor::ActFormFreeExecute() {
    if (!rDBConvertor)
        return;
    // The worker's last calls wait for this thread: they are served until it has ended.
    while (rDBConvertor->IsWorkerRunning()) {
        mainThread_.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    rDBConvertor.reset();
}

void TFormDBConvertor::ActFormCloseExecute() { close(); }

void TFormDBConvertor::reject() {
    if (IsRunning()) {
        WriteLog("Warning: TFormDBConvertor.FormClose: окно не закрыто, идет выполнение операции");
        return;
    }
    // The focus leaves the file field as the window hides: a name typed and
    // not confirmed goes with the window, it is not loaded on the way out.
    const QScopedValueRollback closing(closing_, true);
    QDialog::reject();
}

void TFormDBConvertor::actFormFirebirdExecute() {
    if (!IsIdle())
        return;
    // The Firebird window may read the service list again, which frees the
    // items the roles and the converter point at: they let go of them first,
    // and the source is loaded again afterwards, finding its server anew.
    for (auto* role : {rcParam->rDBWork.get(), rcParam->rDBMain.get(), rcParam->rDBClone.get(), rcParam->rDBFix.get(),
                       rcParam->rDBExt.get(), rcParam->rDBDep.get()})
        role->Firebird = nullptr;
    rDBConvertor->rFBOld = rDBConvertor->rFBNew = nullptr;
    TFormFirebird::FormOpen(this);
    ActDBReopenExecute();
}

void TFormDBConvertor::ActHelpExecute() {
    T_Help list(T_Help::kLevelTovan);
    list.Add(kCaption, help::PageUrl(kHelpPage), "", true, T_Help::kLevelEverybody);
    TFormHelp::FormOpen(&list);
}

void TFormDBConvertor::ActDBReopenExecute() {
    // A reload would change the roles under a running worker.
    if (!rDBConvertor || rDBConvertor->IsWorkerRunning())
        return;
    Guarded(*this, "ActDBReopenExecute", [this] { rDBConvertor->DoLoad(); });
}

std::string TFormDBConvertor::RunQuestion(int fbNumNew, int fbNumOld) {
    const std::string question = fbNumNew == 0 || fbNumNew == fbNumOld
                                     ? "Выполнить оптимизацию БД ?"
                                     : "Выполнить конвертацию БД для работы под Firebird " +
                                           std::to_string(fbNumNew) + " ?";
    return question + "\r\nОперация может занимать много времени - в некоторых случаях больше часа. ";
}

bool TFormDBConvertor::AskYesNo(QWidget* parent, const std::string& cfQuestion) {
    return fFirebird::AskYesNo(vok::WithLineBreaks(cfQuestion), parent);
}

void TFormDBConvertor::ActDoBackupRestoryExecute() {
    if (!IsIdle())
        return;
    Guarded(*this, "ActDoBackupRestoryExecute", [this] {
        if (!AskYesNo(this, RunQuestion(rcParam->rDBFix->FBNum(), rcParam->rDBWork->FBNum())))
            return;
        rcParam->rDBFix->FBVerNum = ChosenVersion();
        rDBConvertor->DoDBConvert();
    });
}

void TFormDBConvertor::rgDBBackupFBVerNumChange() {
    if (IsIdle())
        Guarded(*this, "rgDBBackupFBVerNumChange", [this] { ShowLog(); });
}

void TFormDBConvertor::EditDBWorkFileChange() {
    // A name being typed is taken when the field is left or Enter pressed:
    // taking it at every key would reload the source each time and write
    // ".fdb" into the name under the caret. A chosen file is taken at once.
    if (EditDBWorkFile->isModified())
        return;
    TakeDBWorkFile();
}

void TFormDBConvertor::EditDBWorkFileEditingFinished() {
    if (closing_ || !EditDBWorkFile->isModified())
        return;
    EditDBWorkFile->setModified(false);
    TakeDBWorkFile();
}

void TFormDBConvertor::TakeDBWorkFile() {
    if (!IsIdle())
        return;
    std::string file = EditDBWorkFile->GetVokVal().toString();
    if (!file.empty() && T_FileName::ExtractFileExt(file).empty())
        file += ".fdb";
    rcParam->rDBWork->DBFile = file;
    ActDBReopenExecute();
}

void TFormDBConvertor::EditDBWorkPortChange() {
    if (!IsIdle())
        return;
    const std::string port = EditDBWorkPort->GetVokVal().toString();
    rcParam->DBWorkPort = port;
    rcParam->rDBWork->Port = port;
    if (port.size() != 4)
        return;
    rcParam->rDBWork->Firebird = rcParam->rFirebirdList->FindByPort(port);
    ActDBReopenExecute();
}
