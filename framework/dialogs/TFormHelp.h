#pragma once
// The help window "Помощь": the documents of a help list shown in the
// embedded browser, with a tree of their captions (drawn as HTML) at the left
// when there is more than one, and a tool bar with back, forward, print and
// open-in-the-system-browser. One window per program: made by the first
// FormOpen, hidden on close, reused by later calls, freed at the end
// (FormFree, before the application). Main thread only.
//
// The window is split by concern: building (TFormHelpBuild.cpp), the
// document tree and its HTML captions (TFormHelpTree.cpp), and the opening,
// actions and browser events (TFormHelp.cpp).
#include "framework/help/T_Help.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QToolButton;
class TVirtualNode;
class TVirtualSearchStringTree;
class TVokChromium;
class TvokLabel;
class TvokPanel;
class TvokToolBar;

class TFormHelp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Помощь";
    static constexpr const char* kLoading = "Идет загрузка данных ...";
    // The document tree's width; its one column fills it.
    static constexpr int kTreeWidth = 167;

    // Opens the help window for a copy of the list (the caller keeps its
    // own); an empty list or one without documents opens nothing.
    static void FormOpen(const T_Help* rfHelp);
    // The program's help window; nullptr until the first FormOpen.
    static TFormHelp* FormHelp();
    // Frees the help window; runs before the application goes.
    static void FormFree();

    ~TFormHelp() override;

    void ActFormInitExecute();
    void ActFormResetExecute();
    void ActInitTreeByHelpExecute();
    void ActBackwardExecute();
    void ActForwardExecute();
    void ActPrintExecute();
    void ActWebBrouserExecute();
    void VSTClick();
    void VSTDblClick();
    void VSTAddToSelection(TVirtualNode* Node);
    void wbOnLoadStart();
    void wbOnLoadEnd(bool ok);
    void wbOnLoadError(int errorCode, const std::string& errorText, const std::string& failedUrl);

    // The document a node refers to; nullptr for none.
    T_ItemHelp* GetDataByNode(const TVirtualNode* Node) const;

    QAction* ActFormClose;
    QAction* ActFormInit;
    QAction* ActFormReset;
    QAction* ActInitTreeByHelp;
    QAction* ActLoadHtml;
    QAction* ActHelp;
    QAction* ActBackward;
    QAction* ActForward;
    QAction* ActPrint;
    QAction* ActHome;
    QAction* ActWebBrouser;
    TvokPanel* PanelWebContainer;
    TvokToolBar* vokToolBar1;
    QToolButton* ToolButtonActBackward;
    QToolButton* ToolButtonActForward;
    QToolButton* ToolButtonActPrint;
    QToolButton* ToolButtonWebBrouser;
    TvokLabel* LabelStatus;
    TVirtualSearchStringTree* VST;
    TvokPanel* PanelWeb;

    // The window's own copy of the list.
    std::unique_ptr<T_Help> rHelp;
    bool IsFirstActivate = true;
    TVokChromium* rChromium = nullptr;

    // Hands a page to the desktop's browser; the system's by default.
    std::function<bool(const std::string& url)> OpenUrl;

protected:
    bool event(QEvent* event) override;

private:
    TFormHelp();
    void BuildForm();
    void BuildActions();
    void SetupTree();
    void OpenHelpItem(const T_ItemHelp* item);
    void ShowStatus(const std::string& text);
    // Lets the window take input beside the modal window that blocks it.
    void KeepUsable();

    // The set-up of the first opening runs (it may fetch the browser's
    // runtime and serve the event loop meanwhile).
    bool initializing_ = false;
};
