#include "framework/dialogs/TFormHelp.h"

#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TVokChromium.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokPanel.h"
#include "framework/dialogs/WindowOwner.h"
#include "framework/help/PageLoadError.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/system/T_Cmd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <exception>
#include <utility>

namespace {

// The program's one help window.
QPointer<TFormHelp>& FormHelpRef() {
    static QPointer<TFormHelp> form;
    return form;
}

// Only a web address goes to the desktop: another scheme could name a local
// program or file.
bool IsWebAddress(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    return parsed.isValid() && (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https"));
}

} // namespace

TFormHelp::TFormHelp() : QWidget(nullptr, Qt::Window) {
    OpenUrl = [](const std::string& url) { return T_Cmd::RunExplorer(url, false); };
    BuildForm();
}

TFormHelp::~TFormHelp() {
    // The browser goes before the panel that hosts it.
    delete rChromium;
}

TFormHelp* TFormHelp::FormHelp() { return FormHelpRef().data(); }

void TFormHelp::FormFree() { delete FormHelpRef().data(); }

void TFormHelp::FormOpen(const T_Help* rfHelp) {
    if (rfHelp == nullptr || rfHelp->GetCount() == 0)
        return;
    QPointer<TFormHelp>& form = FormHelpRef();
    if (!form) {
        try {
            form = new TFormHelp();
            form->IsFirstActivate = true;
        } catch (const std::exception& e) {
            delete form.data();
            form = nullptr;
            ShowInfMessage(std::string("Ошибка загрузки формы\r\nFormHelp\r\n") + e.what(), TMsgDlgType::mtError);
            return;
        }
    }
    // The nodes refer to the documents of the list that goes.
    form->VST->Clear();
    form->rHelp = std::make_unique<T_Help>(T_Help::kLevelEverybody);
    form->rHelp->Assign(*rfHelp);
    form->show();
    form->raise();
    form->activateWindow();
    form->KeepUsable();
    form->ActFormInitExecute();
}

bool TFormHelp::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked)
        QTimer::singleShot(0, this, &TFormHelp::KeepUsable);
    return QWidget::event(event);
}

void TFormHelp::KeepUsable() {
    // A modal window blocks every window that is not its own: the help window
    // belongs to the modal window it is asked from (or that blocks it later),
    // so it takes input while that window waits. A modal window of the help
    // window's own (its message or print window) blocks it by right.
    QWindow* modal = QGuiApplication::modalWindow();
    QWindow* own = windowHandle();
    if (modal == nullptr || own == nullptr || winowner::IsOwnerOf(own, modal))
        return;
    winowner::SetOwner(own, modal);
}

void TFormHelp::ActFormInitExecute() {
    // An opening while the first one sets up (and fetches) only replaced the
    // list: the set-up shows it when it ends.
    if (initializing_)
        return;
    // A browser whose runtime could not be fetched or started is asked for
    // again at the next opening: a server that was down may be back.
    const bool retry = !IsFirstActivate && rChromium != nullptr && !rChromium->isBrowserCreated;
    if (IsFirstActivate || retry) {
        initializing_ = true;
        ShowStatus(kLoading);
        // The events served while the runtime comes find no browser.
        delete std::exchange(rChromium, nullptr);
        rChromium = TVokChromium::CreateChromium(this, PanelWeb);
        rChromium->OnLoadStart = [this] { wbOnLoadStart(); };
        rChromium->OnLoadEnd = [this](bool ok) { wbOnLoadEnd(ok); };
        rChromium->OnLoadError = [this](int code, const std::string& text, const std::string& url) {
            wbOnLoadError(code, text, url);
        };
        if (IsFirstActivate)
            SetupTree();
        IsFirstActivate = false;
        initializing_ = false;
        if (!rChromium->isBrowserCreated)
            ShowStatus(rChromium->cRuntimeError);
    }
    ActFormResetExecute();
}

void TFormHelp::ActFormResetExecute() {
    if (IsFirstActivate)
        return;
    ActInitTreeByHelpExecute();
    VSTClick();
    VST->setVisible(rHelp && rHelp->GetCount() > 1);
}

void TFormHelp::OpenHelpItem(const T_ItemHelp* item) {
    if (item == nullptr || rChromium == nullptr)
        return;
    if (!item->cURL.empty()) {
        // A click both selects and clicks a node: the page is asked for once.
        if (!rChromium->IsShowing(item->cURL))
            rChromium->LoadMainFrame(item->cURL);
    } else if (!item->cHTML.empty()) {
        rChromium->LoadHtml(item->cHTML);
    }
}

void TFormHelp::ShowStatus(const std::string& text) {
    LabelStatus->setText(QString::fromStdString(text));
    LabelStatus->show();
}

void TFormHelp::wbOnLoadStart() {
    if (rChromium->iError == 0)
        ShowStatus(kLoading);
}

void TFormHelp::wbOnLoadEnd(bool ok) {
    // A page that showed ends the error of an earlier one.
    if (ok) {
        rChromium->iError = 0;
        rChromium->cError.clear();
    }
    if (rChromium->iError == 0)
        LabelStatus->hide();
}

void TFormHelp::wbOnLoadError(int errorCode, const std::string& errorText, const std::string& failedUrl) {
    if (errorCode == TVokChromium::kErrAborted)
        return;
    rChromium->iError = errorCode;
    // The engine names its errors in English ("net::ERR_NAME_NOT_RESOLVED"):
    // the user reads the reason in Russian, the log keeps the engine's name.
    rChromium->cError = "Ошибка загрузки данных: " + help::PageLoadErrorText(errorCode, failedUrl) +
                        ". Код ошибки = " + std::to_string(errorCode);
    WriteLog("Warning: TFormHelp.wbOnLoadError: " + failedUrl + ": " + rChromium->cError + " (" + errorText + ")");
    ShowStatus(rChromium->cError);
    // The message window waits for the user; the engine's notification does not.
    QTimer::singleShot(0, this, [text = rChromium->cError] {
        ShowInfMessage(text, TMsgDlgType::mtInformation, 0);
    });
}

void TFormHelp::ActBackwardExecute() {
    if (rChromium != nullptr)
        rChromium->GoBack();
}

void TFormHelp::ActForwardExecute() {
    if (rChromium != nullptr)
        rChromium->GoForward();
}

void TFormHelp::ActPrintExecute() {
    if (rChromium != nullptr)
        rChromium->Print(this);
}

void TFormHelp::ActWebBrouserExecute() {
    if (rChromium == nullptr || !rChromium->isBrowserCreated)
        return;
    const std::string url = rChromium->FocusedFrameUrl();
    if (!IsWebAddress(url)) {
        WriteLog("Warning: TFormHelp.ActWebBrouserExecute: во внешний браузер передаются только адреса http и https: " +
                 url);
        return;
    }
    if (!OpenUrl || !OpenUrl(url))
        WriteLog("Warning: TFormHelp.ActWebBrouserExecute: Не удалось открыть страницу " + url);
}
