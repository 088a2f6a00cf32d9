#pragma once
// The main window "Конвертор базы данных": the source database ("Исходная":
// file, port, state, size, free disk space, Firebird version, character set),
// the Firebird version of the result, the run of a conversion or optimisation
// after a confirmation, and its progress, pre-checks and summary in a log.
// Its converter is made by ActFormInit and freed by ActFormFree.
//
// The window is split by concern: building (TFormDBConvertorBuild.cpp), the
// opening, actions and change handlers (TFormDBConvertor.cpp) and the refresh
// from the converter's state (TFormDBConvertorShowLog.cpp).
#include "converter/run/TDBConvertor.h"
#include "framework/controls/TLoadingFrameHost.h"
#include "framework/qt/QtMainThread.h"

#include <QDialog>
#include <memory>
#include <string>

class QAction;
class QMenuBar;
class TvokButton;
class TvokEdit;
class TvokFilenameEdit;
class TvokLabel;
class TvokMemo;
class TvokPanel;
class TvokRadioGroup;

class TFormDBConvertor : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Конвертор базы данных";
    static constexpr const char* kHelpPage = "dba_TFormDBConvertor";

    explicit TFormDBConvertor(QWidget* parent = nullptr);
    ~TFormDBConvertor() override;

    // Creates the window, prepares it, shows it modally and frees it. A window
    // that cannot be made or prepared is reported in a message box.
    static void FormOpen();

    // The converter's progress callback (main thread).
    void ShowLog();

    void ActFormInitExecute();
    void ActFormFreeExecute();
    void ActFormCloseExecute();
    void actFormFirebirdExecute();
    void ActHelpExecute();
    void ActDBReopenExecute();
    void ActDoBackupRestoryExecute();
    void rgDBBackupFBVerNumChange();
    void EditDBWorkFileChange();
    void EditDBWorkPortChange();

    // The question before a run; True when it was answered Yes.
    static bool AskYesNo(QWidget* parent, const std::string& cfQuestion);
    // The question ActDoBackupRestory asks for the chosen target version.
    static std::string RunQuestion(int fbNumNew, int fbNumOld);

    std::unique_ptr<TDBConvertor> rDBConvertor;

    QMenuBar* MainMenu;
    QAction* itDBReopen;
    QAction* itFormFirebird;

    QAction* ActFormClose;
    QAction* ActFormInit;
    QAction* ActFormReset;
    QAction* ActHelp;
    QAction* ActFormFree;
    QAction* actFormFirebird;
    QAction* ActDBReopen;
    QAction* ActDoBackupRestory;

    TvokPanel* PanelWork;
    TvokLabel* LabelWork;
    TvokPanel* PanelDBWork;
    TvokLabel* LabelDBWork;
    TvokFilenameEdit* EditDBWorkFile;
    TvokPanel* PanelDBWorkPort;
    TvokLabel* LabelDBWorkPort;
    TvokEdit* EditDBWorkPort;
    TvokPanel* PanelInfoDBWork1;
    TvokLabel* LabelDBWorkStatus;
    TvokPanel* vokPanel5;
    TvokLabel* LabelDBWorkDriveFreeSpace;
    TvokLabel* EditDBWorkDriveFreeSpace;
    TvokPanel* vokPanel3;
    TvokLabel* LabelDBWorkFileSize;
    TvokLabel* EditDBWorkFileSize;
    TvokPanel* PanelInfoDBWork2;
    TvokPanel* vokPanel2;
    TvokLabel* vokLabel1;
    TvokLabel* EditDBWorkFBVer;
    TvokPanel* PanelDBWorkCharSet;
    TvokLabel* vokLabel11;
    TvokLabel* EditDBWorkCharSet;
    TvokPanel* PanelDBBackup;
    TvokPanel* PanelDBBackupFBVerNum;
    TvokLabel* LabelDBBackupFBVerNum;
    TvokRadioGroup* rgDBBackupFBVerNum;
    TvokButton* btDoBackupRestory;
    TvokLabel* LabelStatus;
    TvokPanel* PanelLog;
    TvokLabel* LabelLog;
    TvokMemo* MemoLog;
    TvokPanel* PanelMenuB;
    TvokButton* ButtonHelp;
    TvokButton* ButtonClose;

    // The converter waits for nothing of the window: it is ready and no
    // worker of it runs. The change handlers and the reload act only then.
    bool IsIdle() const;
    // A run's steps go on: the window may not close (closing frees the
    // converter its worker uses).
    bool IsRunning() const;

protected:
    void reject() override;

private:
    void BuildControls();
    void BuildActions();
    void AddLogLine(const std::string& line);
    // The file field's text as the source's file (".fdb" added to a name
    // without extension), then a reload.
    void TakeDBWorkFile();
    void EditDBWorkFileEditingFinished();
    // ShowLog's parts for the ready and the busy converter.
    void ShowReady();
    void ShowBusy();
    void ShowTargetVersion();
    // The chosen target's major version for the role "Новая"; empty when none is chosen.
    std::string ChosenVersion() const;

    QtMainThread mainThread_;
    TLoadingFrameHost frameHost_;
    // A termination signal cancelled the run: the window closes once it ended.
    bool closeAfterRun_ = false;
    // The window hides to close.
    bool closing_ = false;
};
