// The window's controls, their places and the actions behind the buttons.
#include "converter/ui/TFormFirebird.h"

#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokPanel.h"
#include "framework/controls/TvokRadioGroup.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Copies the label's own font and turns on bold, so only the weight differs from ordinary labels;
// the two section headings are made this way.
TvokLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new TvokLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A card field: shown, never typed into.
TvokEdit* CardEdit(QWidget* parent) {
    auto* edit = new TvokEdit(parent);
    edit->setReadOnly(true);
    // Disabling on top of read-only greys the field and keeps it out of focus and the tab order,
    // so the card reads as display only.
    edit->setEnabled(false);
    return edit;
}

// The action is a child of owner and is freed with the window. The hint becomes the tooltip that
// BindButton copies to the button; an empty hint leaves the button without one.
QAction* MakeAction(QObject* owner, const QString& caption, const QString& hint = QString()) {
    auto* action = new QAction(caption, owner);
    action->setToolTip(hint);
    return action;
}

} // namespace

void TFormFirebird::BuildForm() {
    setWindowTitle(QString::fromUtf8(kCaption));
    setMinimumSize(1120, 580);
    setSizeGripEnabled(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Every control sits in content_, so RunAction can lock the whole window with one setEnabled
    // call while the loading frame covers it; the zero outer margins let content_ fill the dialog.
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* layout = new QVBoxLayout(content_);

    BuildTop(layout);
    LabelMain = BoldLabel(QStringLiteral("Список служб Firebird"), content_);
    layout->addWidget(LabelMain);
    VST = new TVirtualSearchStringTree(content_);
    // Stretch factor 1 gives the tree all spare height; the top panels, the card and the button
    // rows keep their natural height.
    layout->addWidget(VST, 1);
    BuildCard(layout);

    auto* bottom = new QHBoxLayout;
    ButtonHelp = new TvokButton(content_);
    ButtonClose = new TvokButton(content_);
    bottom->addWidget(ButtonHelp);
    // The stretch pushes Help to the left edge and Close to the right.
    bottom->addStretch(1);
    bottom->addWidget(ButtonClose);
    layout->addLayout(bottom);

    // This has to come last. BindButton and the connects there reach every button, the port edit,
    // the combo box and the radio group, and those pointers are still null until the Build steps
    // above have run.
    BuildActions();
}

void TFormFirebird::BuildTop(QBoxLayout* layout) {
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    rgDBBackupFBVerNum = new TvokRadioGroup(content_);
    // The order of the items carries meaning. ChosenFBNum takes item index + 2 as the major
    // version, so index 0 gives 2, 1 gives 3 and 2 gives 4, and VersionAction reads the item back
    // with Items().value(n - 2). Reordering or inserting items shifts every version.
    rgDBBackupFBVerNum->SetItems({QStringLiteral("Firebird-2.5.7.27050"), QStringLiteral("Firebird-3.0.7.33374"),
                                  QStringLiteral("Firebird-4.0.1.2692")});
    // Index 1 preselects major version 3 (1 + 2).
    rgDBBackupFBVerNum->SetItemIndex(1);
    top->addWidget(rgDBBackupFBVerNum);

    auto* server = new TvokPanel(content_);
    auto* serverLayout = new QVBoxLayout(server);
    btFirebirdInstall = new TvokButton(server);
    LabelStatus = new TvokLabel(server);
    // The status label shows the list's reason text from ResetInstall. Word wrap and stretch
    // factor 1 let a long reason use the panel's height under the button.
    LabelStatus->setWordWrap(true);
    LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    serverLayout->addWidget(btFirebirdInstall);
    serverLayout->addWidget(LabelStatus, 1);
    top->addWidget(server, 1);

    auto* product = new TvokPanel(content_);
    auto* productLayout = new QVBoxLayout(product);
    btFBClientInstall = new TvokButton(product);
    lbFBClientVer = new TvokLabel(product);
    // ResetProductClient fills both labels. After a product client fetch, RunAction sets the file
    // label again from the worker's result.
    lbFBClientFile = new TvokLabel(product);
    lbFBClientFile->setWordWrap(true);
    productLayout->addWidget(btFBClientInstall);
    productLayout->addWidget(lbFBClientVer);
    productLayout->addWidget(lbFBClientFile, 1);
    top->addWidget(product, 1);

    auto* system = new TvokPanel(content_);
    // The grid has four rows: the client library file and its version, the gds library file and
    // its version, the administrator rights, and the install button spanning both columns.
    auto* systemLayout = new QGridLayout(system);
    LabelFBClientFile = new TvokLabel(system);
    LabelFBClientVer = new TvokLabel(system);
    LabelGDS32File = new TvokLabel(system);
    LabelGDS32Ver = new TvokLabel(system);
    LabelMsAdmin = new TvokLabel(QStringLiteral("Права администратора"), system);
    EditMsAdmin = CardEdit(system);
    // The field is sized to fit "Есть", one of the two values ResetInstall writes, with 24 pixels
    // added for the frame and padding.
    EditMsAdmin->setMinimumWidth(EditMsAdmin->fontMetrics().horizontalAdvance(QStringLiteral("Есть")) + 24);
    btFBSysClientInstall = new TvokButton(system);
    systemLayout->addWidget(LabelFBClientFile, 0, 0);
    systemLayout->addWidget(LabelFBClientVer, 0, 1);
    systemLayout->addWidget(LabelGDS32File, 1, 0);
    systemLayout->addWidget(LabelGDS32Ver, 1, 1);
    systemLayout->addWidget(LabelMsAdmin, 2, 0);
    systemLayout->addWidget(EditMsAdmin, 2, 1);
    systemLayout->addWidget(btFBSysClientInstall, 3, 0, 1, 2);
    // The system files' paths are the longest texts at the top.
    top->addWidget(system, 2);
}

void TFormFirebird::BuildCard(QBoxLayout* layout) {
    layout->addWidget(BoldLabel(QStringLiteral("Карточка службы Firebird"), content_));
    auto* card = new QGridLayout;
    layout->addLayout(card);
    // Logical column c puts its label in grid column 2c and its editor in 2c + 1, so column 2 uses
    // grid columns 4 and 5. A span widens only the editor.
    const auto field = [&](int row, int column, const char* caption, QWidget* editor, int span = 1) {
        card->addWidget(new TvokLabel(QString::fromUtf8(caption), content_), row, column * 2);
        card->addWidget(editor, row, column * 2 + 1, 1, span);
    };
    EditServiceName = CardEdit(content_);
    EditDisplayName = CardEdit(content_);
    EditFirebirdInstance = CardEdit(content_);
    EditFirebirdVer = CardEdit(content_);
    EditFirebirdNum = CardEdit(content_);
    EditServiceState = CardEdit(content_);
    EditFileName = CardEdit(content_);
    EditFirebirdDir = CardEdit(content_);
    EditMsgError = CardEdit(content_);
    ComboBoxServiceStartType = new TvokComboBox(content_);
    // As a drop-down list, the combo box accepts only listed start type names, which
    // ActSetFirebirdParam maps back through T_Service. The box and the port edit are the card's
    // only editable fields.
    ComboBoxServiceStartType->SetStyle(csDropDownList);
    ComboBoxServiceStartType->SetDropDownCount(16);
    EditFirebirdPort = new TvokEdit(content_);

    field(0, 0, "Имя службы", EditServiceName);
    field(0, 1, "Наименование службы", EditDisplayName);
    field(0, 2, "Имя инсталяции Firebird", EditFirebirdInstance);
    field(1, 0, "Версия Firebird", EditFirebirdVer);
    field(1, 1, "Номер Firebird", EditFirebirdNum);
    field(1, 2, "Статус службы", EditServiceState);
    // The editor starts at grid column 1 and a span of 3 covers columns 1 to 3, that row's unused
    // logical column 1. The start command line gets the width of two fields, and the folder still
    // sits in logical column 2.
    field(2, 0, "Комада запуска службы.", EditFileName, 3);
    field(2, 2, "Папка с файлами Firebird", EditFirebirdDir);
    field(3, 0, "Тип запуска", ComboBoxServiceStartType);
    field(3, 1, "Порт Firebird", EditFirebirdPort);
    field(3, 2, "Сообщение об ошибке", EditMsgError);
    // Columns 1, 3 and 5 hold the editors. Only they stretch, so the labels keep their text width.
    for (int column : {1, 3, 5})
        card->setColumnStretch(column, 1);

    auto* buttons = new QHBoxLayout;
    btSetFirebirdParam = new TvokButton(content_);
    btRefresh = new TvokButton(content_);
    btFirebirdStop = new TvokButton(content_);
    btFirebirdStart = new TvokButton(content_);
    btFirebirdUninstall = new TvokButton(content_);
    // The buttons run left to right in this order, and the stretch after them keeps the row
    // left-aligned.
    for (TvokButton* b : {btSetFirebirdParam, btRefresh, btFirebirdStop, btFirebirdStart, btFirebirdUninstall})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

// The button mirrors the action. Text and tooltip are copied once, so they must be set on the
// action before binding. The enabled state is copied now and then followed through
// QAction::changed. A click triggers the action, and a disabled action does not trigger, so a
// handler runs only while its action is enabled.
void TFormFirebird::BindButton(TvokButton* button, QAction* action, void (TFormFirebird::*handler)()) {
    button->setText(action->text());
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The handler is a member pointer called on this window. Because this is the context object,
    // the connection ends with the window.
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

void TFormFirebird::BuildActions() {
    ActFormClose = MakeAction(this, QStringLiteral("Закрыть"));
    ActHelp = MakeAction(this, QStringLiteral("Помощь"));
    ActRefresh = MakeAction(this, QStringLiteral("Обновить"), QStringLiteral("Перезагрузить параметры служб"));
    ActSetFirebirdParam =
        MakeAction(this, QStringLiteral("Применить"), QStringLiteral("Установка параметров Firebird"));
    ActFirebirdStart = MakeAction(this, QStringLiteral("Запустить"), QStringLiteral("Запустить службу Firebird"));
    ActFirebirdStop = MakeAction(this, QStringLiteral("Остановить"), QStringLiteral("Остановить службу Firebird"));
    ActFirebirdUninstall = MakeAction(this, QStringLiteral("Деинсталляция Firebird"),
                                      QStringLiteral("Деинсталляция службы Firebird"));
    ActFirebirdInstall =
        MakeAction(this, QStringLiteral("Установка службы Firebird"), QStringLiteral("Установка службы Firebird"));
    actFBClientInstall = MakeAction(this, QStringLiteral("Установка клиента Firebird для приложений ТОВАН "));
    ActFBSysClientInstall = MakeAction(this, QStringLiteral("Установка системного клиента Firebird"));

    BindButton(ButtonClose, ActFormClose, &TFormFirebird::ActFormCloseExecute);
    BindButton(ButtonHelp, ActHelp, &TFormFirebird::ActHelpExecute);
    BindButton(btRefresh, ActRefresh, &TFormFirebird::ActRefreshExecute);
    BindButton(btSetFirebirdParam, ActSetFirebirdParam, &TFormFirebird::ActSetFirebirdParamExecute);
    BindButton(btFirebirdStart, ActFirebirdStart, &TFormFirebird::ActFirebirdStartExecute);
    BindButton(btFirebirdStop, ActFirebirdStop, &TFormFirebird::ActFirebirdStopExecute);
    BindButton(btFirebirdUninstall, ActFirebirdUninstall, &TFormFirebird::ActFirebirdUninstallExecute);
    BindButton(btFirebirdInstall, ActFirebirdInstall, &TFormFirebird::ActFirebirdInstallExecute);
    BindButton(btFBClientInstall, actFBClientInstall, &TFormFirebird::actFBClientInstallExecute);
    BindButton(btFBSysClientInstall, ActFBSysClientInstall, &TFormFirebird::ActFBSysClientInstallExecute);

    // Each edit of the port or pick of a start type re-runs the comparison that bolds changed
    // fields and enables Apply. A change of the version choice goes to its own handler.
    connect(EditFirebirdPort, &TvokEdit::OnChange, this, &TFormFirebird::EditFirebirdPortChange);
    connect(ComboBoxServiceStartType, &TvokComboBox::OnChange, this, &TFormFirebird::ComboBoxServiceStartTypeChange);
    connect(rgDBBackupFBVerNum, &TvokRadioGroup::OnChange, this, &TFormFirebird::rgDBBackupFBVerNumChange);
}
