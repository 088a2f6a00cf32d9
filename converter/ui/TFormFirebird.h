#pragma once
// "Настройка Firebird": the machine's Firebird services in a tree, the focused
// one in a card, and what can be done to them: start, stop, start type, port,
// removal of a service this tool installed, installation of a server and of
// the product and system client libraries.
//
// Every change is asked first and then carried out by a worker thread while
// a loading frame covers the window and the main thread keeps processing its
// events. The worker never touches a widget: the tree is emptied before it
// starts (its nodes refer to the list's items, which the work changes or
// frees) and the window is refreshed from the list after it has ended.
#include <QDialog>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QAction;
class QBoxLayout;
class TFirebird;
class TFirebirdItem;
class TLoadingFrame;
class TVirtualSearchStringTree;
class TVirtualTreeColumnFooter;
class TvokButton;
class TvokComboBox;
class TvokEdit;
class TvokLabel;
class TvokRadioGroup;
struct TVirtualNode;

class TFormFirebird : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Настройка Firebird";
    static constexpr const char* kHelpPage = "dba_TFormFirebird";

    // The window over the service list of rcParam; throws std::runtime_error
    // when there is none.
    explicit TFormFirebird(QWidget* owner = nullptr);
    ~TFormFirebird() override;

    // Creates the window, prepares it, shows it maximised and modally and
    // frees it; a failure is shown as "Ошибка загрузки формы" with its text.
    static void FormOpen(QWidget* owner = nullptr);

    // The service last shown in the card; a refresh focuses it again.
    std::string cServiceName;

    // Version to install: item index + 2 is the major version.
    TvokRadioGroup* rgDBBackupFBVerNum = nullptr;
    TvokButton* btFirebirdInstall = nullptr;
    TvokLabel* LabelStatus = nullptr;
    TvokButton* btFBClientInstall = nullptr;
    TvokLabel* lbFBClientVer = nullptr;
    TvokLabel* lbFBClientFile = nullptr;
    // The system client: both library files with their versions.
    TvokLabel* LabelFBClientFile = nullptr;
    TvokLabel* LabelFBClientVer = nullptr;
    TvokLabel* LabelGDS32File = nullptr;
    TvokLabel* LabelGDS32Ver = nullptr;
    TvokLabel* LabelMsAdmin = nullptr;
    TvokEdit* EditMsAdmin = nullptr;
    TvokButton* btFBSysClientInstall = nullptr;
    TvokLabel* LabelMain = nullptr;
    TVirtualSearchStringTree* VST = nullptr;
    // The card.
    TvokEdit* EditServiceName = nullptr;
    TvokEdit* EditDisplayName = nullptr;
    TvokEdit* EditFirebirdInstance = nullptr;
    TvokEdit* EditMsgError = nullptr;
    TvokEdit* EditFirebirdVer = nullptr;
    TvokEdit* EditFirebirdNum = nullptr;
    TvokEdit* EditFileName = nullptr;
    TvokEdit* EditFirebirdDir = nullptr;
    TvokEdit* EditServiceState = nullptr;
    TvokComboBox* ComboBoxServiceStartType = nullptr;
    TvokEdit* EditFirebirdPort = nullptr;
    TvokButton* btSetFirebirdParam = nullptr;
    TvokButton* btRefresh = nullptr;
    TvokButton* btFirebirdStop = nullptr;
    TvokButton* btFirebirdStart = nullptr;
    TvokButton* btFirebirdUninstall = nullptr;
    TvokButton* ButtonHelp = nullptr;
    TvokButton* ButtonClose = nullptr;

    // The actions behind the buttons; their enabled state follows the last
    // refresh and the focused service.
    QAction* ActFormClose = nullptr;
    QAction* ActHelp = nullptr;
    QAction* ActRefresh = nullptr;
    QAction* ActSetFirebirdParam = nullptr;
    QAction* ActFirebirdStart = nullptr;
    QAction* ActFirebirdStop = nullptr;
    QAction* ActFirebirdUninstall = nullptr;
    QAction* ActFirebirdInstall = nullptr;
    QAction* actFBClientInstall = nullptr;
    QAction* ActFBSysClientInstall = nullptr;

    // Prepares the tree and the combo box, then refreshes.
    void ActFormInitExecute();
    // Everything from the list and the disk: the system client files, the
    // tree (focus back on cServiceName), the installation buttons.
    void ActFormResetExecute();
    void ActFormFreeExecute() {}
    void ActFormCloseExecute();
    void ActHelpExecute();
    void ActRefreshExecute();
    void ActSetFirebirdParamExecute();
    void ActFirebirdStartExecute();
    void ActFirebirdStopExecute();
    void ActFirebirdUninstallExecute();
    void ActFirebirdInstallExecute();
    void actFBClientInstallExecute();
    void ActFBSysClientInstallExecute();

    // A progress callback nothing passes.
    void ShowLog() {}
    // The node's item; none for the root, a node without data or nullptr.
    TFirebirdItem* GetDataByNode(const TVirtualNode* pfNode) const;
    // Sets column ifIndex up (adding columns up to it) and returns it.
    TVirtualTreeColumnFooter* VSTHeader(int ifIndex, const QString& cfCaption, const QString& cfHint,
                                        Qt::Alignment rfAlignment, int ifWidth, int ifMinWidth, int ifMaxWidth);
    QString VSTGetText(const TVirtualNode& node, int column) const;
    void VSTFocusChanged();
    void EditFirebirdPortChange();
    void ComboBoxServiceStartTypeChange();
    void rgDBBackupFBVerNumChange();

    // The waits after service work (5 s each); tests give one that does not
    // wait for real. Called on the worker thread.
    std::function<void(std::chrono::milliseconds)> Pause;

    // The frame of the running action; nothing between actions.
    TLoadingFrame* LoadingFrame() const { return frame_.get(); }
    bool Busy() const { return lBusy.load(); }
    // The major version chosen: item index + 2.
    int ChosenFBNum() const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // TFormFirebirdBuild.cpp
    void BuildForm();
    void BuildTop(QBoxLayout* layout);
    void BuildCard(QBoxLayout* layout);
    void BuildActions();
    void BindButton(TvokButton* button, QAction* action, void (TFormFirebird::*handler)());

    // TFormFirebirdTree.cpp
    void SetupTree();
    void FillTree();
    // Empties the tree before its items change or go.
    void EmptyTree();

    // The major version as the card and the tree show it; a version that is
    // no dotted number shows nothing (logged).
    static QString FBNumText(const TFirebirdItem& item);
    // A value from outside (a display name, a path, a system's answer) as the
    // window shows it: on one line, escaped as the log escapes it (text::OneLine).
    static QString OneLineQ(const std::string& value);

    // TFormFirebirdCard.cpp
    void ShowCard(const TFirebirdItem& item);
    void ClearCard();
    void MarkChanges();
    void ResetSystemClient();
    void ResetInstall();
    void ResetProductClient();

    // TFormFirebirdActions.cpp
    // The focused node's item, none when no node is focused.
    TFirebirdItem* FocusedItem() const;
    // Runs work on a worker thread under a frame with the caption, pumping
    // events every 100 ms until it ends; then refreshes the window.
    void RunAction(const QString& caption, bool processFirst, std::function<void()> work,
                   const char* actionName);
    // The focused service's action: asked with the question and the display
    // name, then work, a wait (when work says the service may still be
    // settling) and the re-reading of the list in the worker.
    void ServiceAction(const QString& question, const QString& caption, const char* actionName,
                       const std::function<bool(TFirebirdItem&)>& work);
    // An installation of the chosen version, asked with the radio item's text.
    void VersionAction(const QString& question, const QString& caption, bool processFirst, const char* actionName,
                       const std::function<void(int)>& work);
    // The product client of the version, fetched when missing (worker
    // thread); why not is added to the action's failures.
    void FetchProductClient(int n);
    // Reads the service list afresh: on opening, and after each action's work.
    void ReloadServices();
    void Wait(std::chrono::milliseconds ms) const;
    // Asks the question unless the window is busy; whether to go on.
    bool Confirm(const QString& question);
    // The chosen version, or the message that none is chosen: 0 then.
    int VersionOrMessage();
    // Starts again the services the system client installation stopped.
    void RestartStoppedServices();

    TFirebird& List() const;

    std::atomic<bool> lBusy{false};
    std::thread worker_;
    std::unique_ptr<TLoadingFrame> frame_;
    QWidget* content_ = nullptr;
    // Handed from the worker to the main thread once it has ended; the
    // failures of an action (why a service did not start, why a server or a
    // client was not installed) are shown in a message then.
    std::string clientFileResult_;
    bool clientFileSet_ = false;
    std::string actionError_;
};

namespace fFirebird {
// A Yes/No question titled "Внимание" with the warning icon; Yes is the consent, No the default.
bool AskYesNo(const QString& cfText, QWidget* parent = nullptr);
} // namespace fFirebird
