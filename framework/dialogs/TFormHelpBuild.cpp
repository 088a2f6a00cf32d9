// The window's controls, their places and the actions behind the buttons.
#include "framework/dialogs/TFormHelp.h"

#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokPanel.h"
#include "framework/controls/TvokToolBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 1083;
constexpr int kClientHeight = 655;
// Buttons are at least 39 by 38 around a 32 by 32 picture, which leaves 7 and 6 pixels of border.
constexpr QSize kButtonSize(39, 38);
constexpr QSize kPictureSize(32, 32);

// The caption and hint are UTF-8 texts; the action belongs to owner and is freed with it.
QAction* MakeAction(QObject* owner, const char* caption, const char* hint = "") {
    auto* action = new QAction(QString::fromUtf8(caption), owner);
    action->setToolTip(QString::fromUtf8(hint));
    return action;
}

// The theme's picture when the desktop has one, else the style's.
QIcon Picture(const QWidget* w, const char* themeName, QStyle::StandardPixmap fallback) {
    // The style's icon is built even when the theme has the named one, since it is passed as the
    // fallback argument.
    return QIcon::fromTheme(QString::fromLatin1(themeName), w->style()->standardIcon(fallback));
}

// As the action's default button it takes the action's picture, hint and enabled state, and a
// click triggers the action.
QToolButton* ToolButton(TvokToolBar* bar, QAction* action) {
    auto* button = new QToolButton(bar);
    button->setDefaultAction(action);
    button->setMinimumSize(kButtonSize);
    button->setIconSize(kPictureSize);
    bar->addWidget(button);
    return button;
}

} // namespace

void TFormHelp::BuildForm() {
    setWindowTitle(QString::fromUtf8(kCaption));
    // For a top-level window this sets the area inside the frame to 1083 by 655.
    resize(kClientWidth, kClientHeight);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    VST = new TVirtualSearchStringTree(this);
    VST->setFixedWidth(kTreeWidth);
    VST->setFrameShape(QFrame::NoFrame);
    // The tree stays hidden until ActFormResetExecute finds more than one document in the list.
    VST->hide();
    outer->addWidget(VST);

    PanelWebContainer = new TvokPanel(this);
    PanelWebContainer->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Stretch 1 gives the container all the width the fixed tree leaves: 1083 − 167 = 916 pixels
    // at the first size.
    outer->addWidget(PanelWebContainer, 1);
    auto* web = new QVBoxLayout(PanelWebContainer);
    web->setContentsMargins(1, 1, 1, 1);
    web->setSpacing(0);
    vokToolBar1 = new TvokToolBar(PanelWebContainer);
    vokToolBar1->setIconSize(kPictureSize);
    web->addWidget(vokToolBar1);
    PanelWeb = new TvokPanel(PanelWebContainer);
    // Stretch 1 gives the web panel the height the tool bar and status label leave;
    // ActFormInitExecute later creates the browser into it.
    web->addWidget(PanelWeb, 1);
    // Starts with the loading text below the web panel; word wrap lets a long load error span
    // several lines.
    LabelStatus = new TvokLabel(QString::fromUtf8(kLoading), PanelWebContainer);
    LabelStatus->setWordWrap(true);
    web->addWidget(LabelStatus);

    // Actions come last because their buttons go into vokToolBar1, which is made above.
    BuildActions();
}

void TFormHelp::BuildActions() {
    ActFormClose = MakeAction(this, "Закрыть");
    // These three have no button; they are reached through their triggered signals, connected
    // below.
    ActFormInit = MakeAction(this, "");
    ActFormReset = MakeAction(this, "");
    ActInitTreeByHelp = MakeAction(this, "");
    ActLoadHtml = MakeAction(this, "Обновить");
    ActHelp = MakeAction(this, "Справка");
    ActBackward = MakeAction(this, "Назад", "Переход к предыдущей странице");
    ActForward = MakeAction(this, "Вперед", "Переход к следующей странице");
    // With no caption, the hint is the only text of the print button.
    ActPrint = MakeAction(this, "", "Печать страницы");
    ActHome = MakeAction(this, "Домой");
    ActWebBrouser = MakeAction(this, "", "Открыть страницу во внешнем WEB-браузере");

    ActPrint->setIcon(Picture(this, "document-print", QStyle::SP_FileDialogDetailedView));
    ActBackward->setIcon(Picture(this, "go-previous", QStyle::SP_ArrowBack));
    ActForward->setIcon(Picture(this, "go-next", QStyle::SP_ArrowForward));
    ActWebBrouser->setIcon(Picture(this, "internet-web-browser", QStyle::SP_DriveNetIcon));

    connect(ActFormInit, &QAction::triggered, this, &TFormHelp::ActFormInitExecute);
    connect(ActFormReset, &QAction::triggered, this, &TFormHelp::ActFormResetExecute);
    connect(ActInitTreeByHelp, &QAction::triggered, this, &TFormHelp::ActInitTreeByHelpExecute);
    connect(ActBackward, &QAction::triggered, this, &TFormHelp::ActBackwardExecute);
    connect(ActForward, &QAction::triggered, this, &TFormHelp::ActForwardExecute);
    connect(ActPrint, &QAction::triggered, this, &TFormHelp::ActPrintExecute);
    connect(ActWebBrouser, &QAction::triggered, this, &TFormHelp::ActWebBrouserExecute);

    ToolButtonActBackward = ToolButton(vokToolBar1, ActBackward);
    ToolButtonActForward = ToolButton(vokToolBar1, ActForward);
    ToolButtonActPrint = ToolButton(vokToolBar1, ActPrint);
    // This button says what it does beside its picture, with a hint of its
    // own; as the action's default button it would take the action's texts.
    ToolButtonWebBrouser = new QToolButton(vokToolBar1);
    // The picture is copied once here, so a later change to the action's icon does not reach this
    // button.
    ToolButtonWebBrouser->setIcon(ActWebBrouser->icon());
    ToolButtonWebBrouser->setIconSize(kPictureSize);
    ToolButtonWebBrouser->setMinimumSize(kButtonSize);
    ToolButtonWebBrouser->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButtonWebBrouser->setText(QStringLiteral("WEB-браузере"));
    ToolButtonWebBrouser->setToolTip(QStringLiteral("Открыть во внешем WEB-браузере"));
    // A click runs the action, so the button and ActWebBrouser share ActWebBrouserExecute.
    connect(ToolButtonWebBrouser, &QToolButton::clicked, ActWebBrouser, &QAction::trigger);
    vokToolBar1->addWidget(ToolButtonWebBrouser);
}
