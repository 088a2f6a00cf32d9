/*
 * Shows each message in its own modal window: the installed handler calls carry the message to the
 * Qt main thread. There a Show function restores minimized windows, fills a form parented to the
 * active window and runs it modally. The form lives on the stack and is freed when that run
 * returns.
 */
#include "framework/dialogs/InfMessageWindows.h"

#include "framework/dialogs/TInfMessageDetailForm.h"
#include "framework/dialogs/TInfMessageForm.h"
#include "framework/log/FuncsLog.h"
#include "framework/qt/ModalHooks.h"
#include "framework/qt/QtMainThread.h"
#include "framework/system/T_Appl.h"

#include <QApplication>
#include <QWidget>
#include <functional>

namespace {

// A window made off the main thread would break Qt: the call is carried there.
void OnMainThread(const std::function<void()>& fn) {
    // With no application there is no event loop to carry the call to, so the message is only
    // logged.
    if (QCoreApplication::instance() == nullptr) {
        WriteLog("Error: InfMessageWindows: окна сообщений без приложения");
        return;
    }
    RunOnQtMainThread(fn);
}

// Shows normally each visible top-level window that is minimized, so a message is not raised over
// a minimized application.
void RestoreApplication() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isMinimized())
            w->showNormal();
}

template <typename Form>
void ShowModal(Form& form) {
    form.setWindowTitle(QString::fromStdString(T_Appl::ApplicationTitle()));
    form.FormLayout();
    // FormLayout comes first because the centring reads form.rect(): an owner centred at (500,400)
    // and a form centred at (150,100) put the form at (350,300). With no active window the form
    // keeps its own place.
    if (QWidget* owner = QApplication::activeWindow())
        form.move(owner->geometry().center() - form.rect().center());
    ModalHooks::Exec(form);
}

} // namespace

void ShowInfMessageForm(const std::string& text, TMsgDlgType kind, uint32_t colour) {
    RestoreApplication();
    TInfMessageForm form(QApplication::activeWindow());
    form.SetText(text);
    form.SetColor(colour);
    form.SetDlgType(kind);
    ShowModal(form);
}

void ShowInfMessageDetailForm(const std::string& text, const std::string& detail, TMsgDlgType kind) {
    RestoreApplication();
    TInfMessageDetailForm form(QApplication::activeWindow());
    form.SetText(text);
    form.SetTextDetail(detail);
    form.SetDlgType(kind);
    ShowModal(form);
}

void InstallInfMessageWindows() {
    InfMessageHandler handler;
    handler.show = [](const std::string& text, TMsgDlgType kind, uint32_t colour) {
        OnMainThread([&] { ShowInfMessageForm(text, kind, colour); });
    };
    handler.showDetail = [](const std::string& text, const std::string& detail, TMsgDlgType kind) {
        OnMainThread([&] { ShowInfMessageDetailForm(text, detail, kind); });
    };
    SetInfMessageHandler(std::move(handler));
}
