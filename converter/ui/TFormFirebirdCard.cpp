// The service card and the installation panels: what they show of the
// focused item, the list and the disk, and which actions that enables.
#include "converter/ui/TFormFirebird.h"

#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/controls/VokValue.h"
#include "framework/system/T_Service.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Escape.h"

#include <QAction>

namespace {

// Builds the QString with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

void SetBold(QWidget* widget, bool bold) {
    QFont font = widget->font();
    // Returning early when the weight already matches skips setFont. MarkChanges calls this on
    // every keystroke.
    if (font.bold() == bold)
        return;
    font.setBold(bold);
    widget->setFont(font);
}

// The major digit of a version text; '0' for an empty one.
char Major(const std::string& version) { return version.empty() ? '0' : version.front(); }

} // namespace

void TFormFirebird::VSTFocusChanged() {
    const TFirebirdItem* item = FocusedItem();
    // With no item (no node, the root, or a node without data), the card keeps what it last
    // showed.
    if (item == nullptr)
        return;
    ShowCard(*item);
    // The fields have just been set from the item, so the comparison normally unbolds both fields
    // and leaves Apply disabled.
    MarkChanges();
}

void TFormFirebird::ShowCard(const TFirebirdItem& item) {
    // Outside texts pass through text::OneLine, so a name or path with line breaks stays on one
    // line in its field. The start type and state use the names T_Service gives them.
    EditServiceName->SetVokVal(text::OneLine(item.ServiceName));
    EditDisplayName->SetVokVal(text::OneLine(item.DisplayName));
    EditFileName->SetVokVal(text::OneLine(item.FileName));
    EditFirebirdInstance->SetVokVal(text::OneLine(item.FirebirdInstance));
    ComboBoxServiceStartType->SetVokVal(T_Service::ServiceStartTypeToStr(item.ServiceStartType));
    EditServiceState->SetVokVal(T_Service::ServiceStateToStr(item.ServiceState));
    EditFirebirdDir->SetVokVal(text::OneLine(item.FirebirdDir));
    EditFirebirdNum->SetVokVal(FBNumText(item).toStdString());
    EditFirebirdVer->SetVokVal(text::OneLine(item.FirebirdVer));
    // The port is compared with the item's as typed (MarkChanges).
    EditFirebirdPort->SetVokVal(item.FirebirdPort);
    EditMsgError->SetVokVal(text::OneLine(item.MsgError));
    SetBold(ComboBoxServiceStartType, false);
    SetBold(EditFirebirdPort, false);
    ActSetFirebirdParam->setEnabled(false);

    // Start needs a stopped service and stop a running one, and a disabled start type blocks both.
    // Any other state enables neither. For example, a running service whose start type is disabled
    // cannot be stopped from here.
    const bool disabled = item.ServiceStartType == TJclServiceStartType::sstDisabled;
    ActFirebirdStart->setEnabled(!disabled && item.ServiceState == TJclServiceState::ssStopped);
    ActFirebirdStop->setEnabled(!disabled && item.ServiceState == TJclServiceState::ssRunning);
    // Only what this tool installed ("V3vok") may be removed.
    ActFirebirdUninstall->setEnabled(text::UpperAscii(item.FirebirdInstance).find("VOK") != std::string::npos);
    // This is remembered so that the refresh after an action puts the focus back on this service.
    cServiceName = item.ServiceName;
}

void TFormFirebird::ClearCard() {
    for (TvokEdit* edit : {EditServiceName, EditDisplayName, EditFileName, EditFirebirdInstance, EditServiceState,
                           EditFirebirdDir, EditFirebirdNum, EditFirebirdVer, EditFirebirdPort, EditMsgError})
        edit->SetVokVal(text::Variant::Null());
    ComboBoxServiceStartType->SetVokVal(text::Variant::Null());
    SetBold(ComboBoxServiceStartType, false);
    SetBold(EditFirebirdPort, false);
    // With no focused item, every action that works on a service is switched off, so none can run
    // on an empty card.
    for (QAction* action : {ActSetFirebirdParam, ActFirebirdStart, ActFirebirdStop, ActFirebirdUninstall})
        action->setEnabled(false);
}

void TFormFirebird::MarkChanges() {
    const TFirebirdItem* item = FocusedItem();
    if (item == nullptr)
        return;
    // The texts shown are compared with the item's own values. For example, with the item on port
    // "3050", typing "3051" bolds the port field and enables Apply; typing "3050" again unbolds
    // it, and Apply goes off unless the start type also differs.
    const bool typeChanged =
        ComboBoxServiceStartType->text() != Q(T_Service::ServiceStartTypeToStr(item->ServiceStartType));
    const bool portChanged = EditFirebirdPort->text() != Q(item->FirebirdPort);
    SetBold(ComboBoxServiceStartType, typeChanged);
    SetBold(EditFirebirdPort, portChanged);
    ActSetFirebirdParam->setEnabled(typeChanged || portChanged);
}

void TFormFirebird::EditFirebirdPortChange() { MarkChanges(); }

void TFormFirebird::ComboBoxServiceStartTypeChange() { MarkChanges(); }

void TFormFirebird::ResetSystemClient() {
    const std::string folder = fbkit::SystemFolder();
    const std::string client = folder + fbkit::kClientLibrary;
    const std::string gds = folder + fbkit::kGdsLibrary;
    // Both versions come from the library files themselves, so they reflect what is on disk at
    // each reset, not what the list holds.
    const std::string clientVer = TFirebird::FBClientVers(client);
    const std::string gdsVer = TFirebird::FBClientVers(gds);
    LabelFBClientFile->setText(OneLineQ(client));
    LabelFBClientVer->setText(OneLineQ(clientVer));
    LabelGDS32File->setText(OneLineQ(gds));
    LabelGDS32Ver->setText(OneLineQ(gdsVer));

    const int n = ChosenFBNum();
    // For example, n = 3 gives '3'. The button stays off only when both versions start with '3'.
    // An empty version counts as '0', so a missing file enables it, and a choice outside 2 to 4
    // disables it.
    const char wanted = static_cast<char>('0' + n);
    ActFBSysClientInstall->setEnabled(n >= 2 && n <= 4 && !(Major(clientVer) == wanted && Major(gdsVer) == wanted));
}

void TFormFirebird::ResetInstall() {
    TFirebird& list = List();
    EditMsAdmin->SetVokVal(list.IsMsAdmin ? "Есть" : "Нет");
    // Without the rights CanInstall is not asked, so its reason text stays.
    const bool can = list.IsMsAdmin && rgDBBackupFBVerNum->ItemIndex() >= 0 &&
                     list.CanInstall(std::to_string(ChosenFBNum()));
    ActFirebirdInstall->setEnabled(can);
    // The reason is the list's own text, its names already on one line.
    LabelStatus->setText(vok::WithLineBreaks(list.Msg));
}

void TFormFirebird::ResetProductClient() {
    const std::string file = List().FBClientFile(ChosenFBNum());
    // An empty file name means no product client is installed for the chosen version. Only then is
    // installation enabled and "Требуется установка" shown; otherwise the file and its version are
    // shown.
    actFBClientInstall->setEnabled(file.empty());
    if (file.empty()) {
        lbFBClientFile->clear();
        lbFBClientVer->setText(QStringLiteral("Требуется установка"));
    } else {
        lbFBClientFile->setText(OneLineQ(file));
        lbFBClientVer->setText(QStringLiteral("Клиент версии ") + OneLineQ(TFirebird::FBClientVers(file)) +
                               QStringLiteral(" уже установлен"));
    }
}
