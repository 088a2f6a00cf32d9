// The window from the converter's state: its progress callback. It runs on
// the main thread, while a run's worker waits for it.
#include "converter/role/TParam.h"
#include "converter/ui/TFormDBConvertor.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokFilenameEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/controls/VokValue.h"

#include <QAction>
#include <QSignalBlocker>

namespace {
QString Megabytes(int64_t bytes) { return QString::number(bytes / 1048576) + QStringLiteral(" M"); }
} // namespace

void TFormDBConvertor::AddLogLine(const std::string& line) { MemoLog->appendPlainText(vok::WithLineBreaks(line)); }

void TFormDBConvertor::ShowLog() {
    if (!rDBConvertor)
        return;
    TDBConvertor& convertor = *rDBConvertor;
    if (!convertor.cMsg.empty()) {
        AddLogLine(convertor.cMsg);
        convertor.cMsg.clear();
    }
    if (convertor.lIsReady)
        ShowReady();
    else
        ShowBusy();
    // The program was asked to end (before the final step or during it):
    // once the run has put everything back, the window goes and the program
    // with it.
    const bool signalled = convertor.CancelSignal() != 0 || convertor.HeldSignal() != 0;
    if (convertor.lIsReady && signalled && !closeAfterRun_) {
        closeAfterRun_ = true;
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
    }
    if (rcParam->rDBWork->IsErrorCritical)
        LabelStatus->setText(QStringLiteral("Была критическая ошибка "));
    // The pre-check text of a ready converter.
    if (!convertor.cMsg.empty()) {
        AddLogLine(convertor.cMsg);
        convertor.cMsg.clear();
    }
}

void TFormDBConvertor::ShowReady() {
    const TDBSysInfo& work = *rcParam->rDBWork;
    EditDBWorkFile->setReadOnly(false);
    {
        const QSignalBlocker detached(EditDBWorkFile);
        EditDBWorkFile->SetVokVal(work.DBFile);
    }
    EditDBWorkPort->setEnabled(true);
    {
        const QSignalBlocker detached(EditDBWorkPort);
        EditDBWorkPort->SetVokVal(work.Port);
    }
    // Only a connected source tells its engine and character set.
    const bool connected = work.IsConnected();
    EditDBWorkFBVer->setText(connected ? vok::ToQ(work.FBVer) : QString());
    EditDBWorkCharSet->setText(connected ? vok::ToQ(work.CharSet) : QString());
    EditDBWorkFileSize->setText(Megabytes(work.FileSize));
    EditDBWorkDriveFreeSpace->setText(Megabytes(work.DriveFreeSpace));
    LabelDBWorkStatus->setText(vok::WithLineBreaks(work.StatusToStr()));

    ShowTargetVersion();

    actFormFirebird->setEnabled(true);
    ActDBReopen->setEnabled(true);
    ActFormClose->setEnabled(true);
    ActDoBackupRestory->setText(vok::ToQ(rDBConvertor->cOperName()));
    // The pre-checks leave their text in cMsg.
    ActDoBackupRestory->setEnabled(rDBConvertor->CanDoConvert());
    LabelStatus->setText(vok::WithLineBreaks(rDBConvertor->cMsg));
}

// The target is never below the source: a lower choice moves up to the
// source's version; without a connection nothing is chosen. The role "Новая"
// takes the choice (item index + 2), or no version at all for none: a "1"
// would read as a chosen downgrade and hide the true reason of a refusal.
void TFormDBConvertor::ShowTargetVersion() {
    const TDBSysInfo& work = *rcParam->rDBWork;
    rgDBBackupFBVerNum->setEnabled(true);
    const QSignalBlocker detached(rgDBBackupFBVerNum);
    if (!work.IsConnected())
        rgDBBackupFBVerNum->SetItemIndex(-1);
    else if (work.FBNum() > rgDBBackupFBVerNum->ItemIndex() + 2)
        rgDBBackupFBVerNum->SetItemIndex(work.FBNum() - 2);
    rcParam->rDBFix->FBVerNum = ChosenVersion();
}

std::string TFormDBConvertor::ChosenVersion() const {
    const int index = rgDBBackupFBVerNum->ItemIndex();
    return index < 0 ? std::string() : std::to_string(index + 2);
}

// While the converter loads or runs, nothing that it uses can be changed.
// Reloading and closing wait too: both would pull the state from under it.
void TFormDBConvertor::ShowBusy() {
    LabelStatus->setText(QStringLiteral("Идет выполнение операции ..."));
    EditDBWorkFile->setReadOnly(true);
    EditDBWorkPort->setEnabled(false);
    LabelDBWorkStatus->setText(QStringLiteral("Ждите, идет обработка данных"));
    rgDBBackupFBVerNum->setEnabled(false);
    ActDoBackupRestory->setEnabled(false);
    actFormFirebird->setEnabled(false);
    ActDBReopen->setEnabled(false);
    ActFormClose->setEnabled(false);
}
