// The window's controls, actions and menu, laid out by area top to bottom.
#include "converter/ui/TFormDBConvertor.h"

#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokFilenameEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokPanel.h"
#include "framework/controls/TvokRadioGroup.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenuBar>
#include <QRegularExpressionValidator>

namespace {

// Builds the converter window's menu actions and its widgets. The constructor calls BuildActions
// before BuildControls: the layout needs MainMenu as its menu bar, and the buttons are bound to
// actions that must already exist. Small helpers create each object, name it, and place widgets in
// horizontal rows inside bordered panels. Each button takes its caption, tooltip and enabled state
// from its action and triggers that action when clicked, so the refresh code only updates actions.
// The field and radio-group signals are connected last, once every control they touch exists.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Returns the same pointer with its static type unchanged, so a widget can be created, named and
// assigned in one expression.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(Q(name));
    return w;
}

// inner: a panel inside an area, drawn without its own border.
TvokPanel* Panel(QWidget* parent, const char* name, bool inner = false) {
    auto* p = Named(new TvokPanel(parent), name);
    // Set on every panel: false for an outer area and true for an inner one.
    p->setProperty("VokBorderHide", inner);
    return p;
}

TvokLabel* Label(QWidget* parent, const char* name, const char* text) {
    return Named(new TvokLabel(Q(text), parent), name);
}

// A value label: disabled, showing its design text until the first refresh.
TvokLabel* Value(QWidget* parent, const char* name, const char* text) {
    TvokLabel* l = Label(parent, name, text);
    l->setEnabled(false);
    // Keeps a short value such as "0 M" from shrinking the label.
    l->setMinimumWidth(70);
    return l;
}

QAction* Action(QObject* parent, const char* name, const char* caption, const char* hint = "") {
    auto* a = Named(new QAction(Q(caption), parent), name);
    // The hint is set as both status tip and tooltip; BindButton copies the status tip onto the
    // button.
    a->setStatusTip(Q(hint));
    a->setToolTip(Q(hint));
    return a;
}

// A button of an action: the action's caption, hint and state, and a click runs it.
void BindButton(TvokButton* button, QAction* action) {
    // Copies the action's current state onto the button; it runs once now and again whenever the
    // action changes.
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setToolTip(action->statusTip());
        button->setEnabled(action->isEnabled());
    };
    sync();
    // QAction::changed fires on a new text or enabled state, so ShowReady and ShowBusy reach the
    // buttons through the actions. The button is the context object, so the connection ends when
    // the button is destroyed.
    QObject::connect(action, &QAction::changed, button, sync);
    // A click and a menu item both call QAction::trigger, so the same Execute handler runs either
    // way.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

template <typename... W>
QHBoxLayout* Row(QWidget* panel, W*... widgets) {
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    (row->addWidget(widgets), ...);
    return row;
}

} // namespace

void TFormDBConvertor::BuildActions() {
    ActFormClose = Action(this, "ActFormClose", "Закрыть");
    // ActFormInit and ActFormFree use their own names as captions. In this window they are
    // connected to handlers but not placed in the menu or on a button.
    ActFormInit = Action(this, "ActFormInit", "ActFormInit");
    ActFormReset = Action(this, "ActFormReset", "ActFormReset");
    ActHelp = Action(this, "ActHelp", "Помощь");
    ActFormFree = Action(this, "ActFormFree", "ActFormFree");
    actFormFirebird = Action(this, "actFormFirebird", "Настройка Firebird", "Настройка Firebird");
    ActDBReopen = Action(this, "ActDBReopen", "Обновить", "Переподключиться к обеим базам данных");
    ActDoBackupRestory =
        Action(this, "ActDoBackupRestory", "Оптимизация БД", "Выполнение операции Backup/Restory");

    connect(ActFormClose, &QAction::triggered, this, &TFormDBConvertor::ActFormCloseExecute);
    connect(ActFormInit, &QAction::triggered, this, &TFormDBConvertor::ActFormInitExecute);
    connect(ActHelp, &QAction::triggered, this, &TFormDBConvertor::ActHelpExecute);
    connect(ActFormFree, &QAction::triggered, this, &TFormDBConvertor::ActFormFreeExecute);
    connect(actFormFirebird, &QAction::triggered, this, &TFormDBConvertor::actFormFirebirdExecute);
    connect(ActDBReopen, &QAction::triggered, this, &TFormDBConvertor::ActDBReopenExecute);
    connect(ActDoBackupRestory, &QAction::triggered, this, &TFormDBConvertor::ActDoBackupRestoryExecute);

    // The menu's items are the actions themselves.
    MainMenu = Named(new QMenuBar(this), "MainMenu");
    // The menu items are the actions themselves, so disabling ActDBReopen or actFormFirebird in
    // ShowBusy greys out their menu entries too.
    itDBReopen = ActDBReopen;
    itFormFirebird = actFormFirebird;
    MainMenu->addAction(itDBReopen);
    MainMenu->addAction(itFormFirebird);
}

void TFormDBConvertor::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    // MainMenu is only valid here because BuildActions has already run.
    outer->setMenuBar(MainMenu);
    outer->setContentsMargins(6, 4, 6, 6);
    outer->setSpacing(4);

    PanelWork = Panel(this, "PanelWork");
    LabelWork = Label(PanelWork, "LabelWork", "\"Исходная\" база данных");
    QFont heading = LabelWork->font();
    heading.setBold(true);
    // The heading is 1.3 times the default size: a 9 pt font becomes 11.7 pt.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    LabelWork->setFont(heading);
    LabelWork->setAlignment(Qt::AlignCenter);
    Row(PanelWork, LabelWork);
    outer->addWidget(PanelWork);

    PanelDBWork = Panel(this, "PanelDBWork");
    LabelDBWork = Label(PanelDBWork, "LabelDBWork", "Файл базы данных ");
    EditDBWorkFile = Named(new TvokFilenameEdit(PanelDBWork), "EditDBWorkFile");
    EditDBWorkFile->setMaxLength(255);
    EditDBWorkFile->Filter = Q("DB (*.fdb);;All files (*)");
    Row(PanelDBWork, LabelDBWork, EditDBWorkFile);
    PanelDBWorkPort = Panel(this, "PanelDBWorkPort");
    LabelDBWorkPort = Label(PanelDBWorkPort, "LabelDBWorkPort", "Порт ");
    EditDBWorkPort = Named(new TvokEdit(PanelDBWorkPort), "EditDBWorkPort");
    EditDBWorkPort->setFixedWidth(70);
    // A port is a number: nothing else can reach the connection string.
    EditDBWorkPort->setValidator(new QRegularExpressionValidator(QRegularExpression(Q("[0-9]{0,5}")), EditDBWorkPort));
    Row(PanelDBWorkPort, LabelDBWorkPort, EditDBWorkPort);
    auto* fileRow = new QHBoxLayout;
    // The file panel takes all spare width; the port panel stays at its fixed width.
    fileRow->addWidget(PanelDBWork, 1);
    fileRow->addWidget(PanelDBWorkPort);
    outer->addLayout(fileRow);

    PanelInfoDBWork1 = Panel(this, "PanelInfoDBWork1");
    LabelDBWorkStatus = Label(PanelInfoDBWork1, "LabelDBWorkStatus", "Найден файл базы данных, но не подключен");
    LabelDBWorkStatus->setWordWrap(true);
    // Plain text, so a status string from the converter is never read as markup.
    LabelDBWorkStatus->setTextFormat(Qt::PlainText);
    vokPanel5 = Panel(PanelInfoDBWork1, "vokPanel5", true);
    LabelDBWorkDriveFreeSpace = Label(vokPanel5, "LabelDBWorkDriveFreeSpace", "Cвободно на диске");
    EditDBWorkDriveFreeSpace = Value(vokPanel5, "EditDBWorkDriveFreeSpace", "0 M");
    Row(vokPanel5, LabelDBWorkDriveFreeSpace, EditDBWorkDriveFreeSpace);
    vokPanel3 = Panel(PanelInfoDBWork1, "vokPanel3", true);
    LabelDBWorkFileSize = Label(vokPanel3, "LabelDBWorkFileSize", "Размер файла  БД");
    EditDBWorkFileSize = Value(vokPanel3, "EditDBWorkFileSize", "0 M");
    Row(vokPanel3, LabelDBWorkFileSize, EditDBWorkFileSize);
    // Stretch 0 is LabelDBWorkStatus, the only widget that takes spare width in this row.
    Row(PanelInfoDBWork1, LabelDBWorkStatus, vokPanel5, vokPanel3)->setStretch(0, 1);
    outer->addWidget(PanelInfoDBWork1);

    PanelInfoDBWork2 = Panel(this, "PanelInfoDBWork2");
    vokPanel2 = Panel(PanelInfoDBWork2, "vokPanel2", true);
    vokLabel1 = Label(vokPanel2, "vokLabel1", "Версия Firebird");
    EditDBWorkFBVer = Value(vokPanel2, "EditDBWorkFBVer", "2.57.123");
    Row(vokPanel2, vokLabel1, EditDBWorkFBVer);
    PanelDBWorkCharSet = Panel(PanelInfoDBWork2, "PanelDBWorkCharSet", true);
    vokLabel11 = Label(PanelDBWorkCharSet, "vokLabel11", "Кодировка БД");
    EditDBWorkCharSet = Value(PanelDBWorkCharSet, "EditDBWorkCharSet", "WIN1251");
    Row(PanelDBWorkCharSet, vokLabel11, EditDBWorkCharSet);
    // The trailing stretch keeps both value panels on the left.
    Row(PanelInfoDBWork2, vokPanel2, PanelDBWorkCharSet)->addStretch(1);
    outer->addWidget(PanelInfoDBWork2);

    PanelDBBackup = Panel(this, "PanelDBBackup");
    PanelDBBackupFBVerNum = Panel(PanelDBBackup, "PanelDBBackupFBVerNum", true);
    LabelDBBackupFBVerNum = Label(PanelDBBackupFBVerNum, "LabelDBBackupFBVerNum", "Firebird для результирующей БД");
    rgDBBackupFBVerNum = Named(new TvokRadioGroup(PanelDBBackupFBVerNum), "rgDBBackupFBVerNum");
    // Item i stands for Firebird i + 2. ActFormInitExecute replaces this list with the same three
    // items under a signal blocker, and ChosenVersion and ShowTargetVersion rely on that mapping.
    rgDBBackupFBVerNum->SetItems({Q("Firebird 2"), Q("Firebird 3"), Q("Firebird 4")});
    auto* versions = new QVBoxLayout(PanelDBBackupFBVerNum);
    versions->setContentsMargins(4, 2, 4, 2);
    versions->addWidget(LabelDBBackupFBVerNum);
    versions->addWidget(rgDBBackupFBVerNum);
    btDoBackupRestory = Named(new TvokButton(PanelDBBackup), "btDoBackupRestory");
    btDoBackupRestory->setMinimumSize(170, 60);
    LabelStatus = Label(PanelDBBackup, "LabelStatus", "Статус");
    LabelStatus->setWordWrap(true);
    LabelStatus->setTextFormat(Qt::PlainText);
    LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Index 2 is LabelStatus, so the status text takes the row's spare width.
    Row(PanelDBBackup, PanelDBBackupFBVerNum, btDoBackupRestory, LabelStatus)->setStretch(2, 1);
    outer->addWidget(PanelDBBackup);

    PanelLog = Panel(this, "PanelLog");
    LabelLog = Label(PanelLog, "LabelLog", "Лог");
    MemoLog = Named(new TvokMemo(PanelLog), "MemoLog");
    MemoLog->setReadOnly(true);
    auto* log = new QVBoxLayout(PanelLog);
    log->setContentsMargins(4, 2, 4, 4);
    log->addWidget(LabelLog);
    log->addWidget(MemoLog, 1);
    // The log area takes all extra height when the window is resized.
    outer->addWidget(PanelLog, 1);

    PanelMenuB = Panel(this, "PanelMenuB");
    ButtonHelp = Named(new TvokButton(PanelMenuB), "ButtonHelp");
    ButtonClose = Named(new TvokButton(PanelMenuB), "ButtonClose");
    auto* bottom = Row(PanelMenuB, ButtonHelp);
    bottom->addStretch(1);
    bottom->addWidget(ButtonClose);
    outer->addWidget(PanelMenuB);

    // The action's caption shows on the button: btDoBackupRestory reads "Оптимизация БД" until
    // ShowReady sets it to the converter's operation name.
    BindButton(btDoBackupRestory, ActDoBackupRestory);
    BindButton(ButtonHelp, ActHelp);
    BindButton(ButtonClose, ActFormClose);

    // The file field sends both signals. The OnChange handler takes only a file chosen in the
    // dialog and skips text still being typed; editingFinished takes typed text when the field is
    // left or Enter is pressed.
    connect(EditDBWorkFile, &TvokFilenameEdit::OnChange, this, &TFormDBConvertor::EditDBWorkFileChange);
    connect(EditDBWorkFile, &QLineEdit::editingFinished, this, &TFormDBConvertor::EditDBWorkFileEditingFinished);
    connect(EditDBWorkPort, &TvokEdit::OnChange, this, &TFormDBConvertor::EditDBWorkPortChange);
    // Code that sets the radio items without a user choice blocks this signal first, so only the
    // user's clicks reach rgDBBackupFBVerNumChange.
    connect(rgDBBackupFBVerNum, &TvokRadioGroup::OnChange, this, &TFormDBConvertor::rgDBBackupFBVerNumChange);
}
