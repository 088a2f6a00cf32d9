/*
 * Hosts a Qt WebEngine view inside a given widget, with a profile of its own, and reports page
 * loads through the OnLoadStart, OnLoadEnd and OnLoadError callbacks. CreateBrowser must succeed
 * before anything loads; Load and LoadMainFrame store their URL first, so a request made earlier
 * is replayed once the view exists. LoadingChanged turns the engine's status into those callbacks
 * and records in failedUrl_ the last address whose load failed, so IsShowing can tell a page shown
 * from one only attempted. New-window requests load into the same view, and a print keeps its
 * printer alive until the engine is done with it.
 */
#include "framework/controls/TVokChromium.h"

#include "framework/log/FuncsLog.h"
#include "framework/qt/ModalHooks.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TVokChromium::TVokChromium(QObject* AOwner) : QObject(AOwner) {}

TVokChromium::~TVokChromium() {
    // Pages go before the profile they were made in.
    devTools_.reset();
    // The view is parented to the host widget rather than this object, so it is deleted here
    // explicitly.
    delete view_.data();
}

bool TVokChromium::CreateBrowser(QWidget* parent) {
    // Once created, further calls only return true; a null parent or a runtime not started gives
    // false and creates nothing.
    if (isBrowserCreated)
        return true;
    if (parent == nullptr || !RuntimeStarted())
        return false;
    fParent = parent;
    // Off the record: nothing of the pages is kept on disk.
    profile_ = new QWebEngineProfile(this);
    auto* view = new QWebEngineView(parent);
    // The page is made in this object's profile and owned by the view.
    view->setPage(new QWebEnginePage(profile_, view));
    // A host without a layout gets a margin-free vertical one, so the view fills it.
    if (parent->layout() == nullptr) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(view);
    connect(view->page(), &QWebEnginePage::loadingChanged, this, &TVokChromium::LoadingChanged);
    // New-window requests go to BeforePopupSingleWinTab instead of opening a window.
    connect(view->page(), &QWebEnginePage::newWindowRequested, this, &TVokChromium::BeforePopupSingleWinTab);
    connect(view, &QWebEngineView::printFinished, this, [this](bool ok) {
        if (!ok)
            WriteLog("Warning: TVokChromium.Print: страница не напечатана");
        // The engine is done with the printer only once this signal returns.
        QTimer::singleShot(0, this, [this] { printer_.reset(); });
    });
    view->show();
    // view_ is set only once the page is wired, and before ChromiumAfterCreated, whose loads need
    // it.
    view_ = view;
    ChromiumAfterCreated();
    return true;
}

void TVokChromium::ChromiumAfterCreated() {
    isBrowserCreated = true;
    // A main-frame URL stored before creation wins over a plain Load; with neither stored nothing
    // loads.
    if (!lastUrlMainFrame.empty())
        LoadMainFrame(lastUrlMainFrame);
    else if (!lastUrl.empty())
        LoadNow(lastUrl);
}

void TVokChromium::LoadNow(const std::string& url) {
    // Without a view nothing loads; Load and LoadMainFrame have already stored the URL for later.
    if (!view_)
        return;
    // Cleared so an earlier failure of the same address does not keep IsShowing false after a new
    // attempt.
    failedUrl_.clear();
    view_->load(QUrl(Q(url)));
}

void TVokChromium::Load(const std::string& url) {
    lastUrl = url;
    LoadNow(url);
}

void TVokChromium::LoadMainFrame(const std::string& url) {
    lastUrlMainFrame = url;
    LoadNow(url);
}

void TVokChromium::LoadHtml(const std::string& html) {
    if (!view_) {
        // Without a view the HTML is not kept; about:blank is stored as the main-frame URL and
        // loads once the view exists.
        LoadMainFrame("about:blank");
        return;
    }
    view_->setHtml(Q(html));
}

void TVokChromium::BeforePopupSingleWinTab(QWebEngineNewWindowRequest& request) {
    // No window is made for the request (it is not opened anywhere): the
    // page shows in this browser.
    const std::string target = request.requestedUrl().toString().toStdString();
    WriteLog("TVokChromium.BeforePopupSingleWinTab:" + target);
    if (view_)
        view_->load(request.requestedUrl());
    WriteLog("TVokChromium.BeforePopupSingleWinTab:" + target);
}

void TVokChromium::LoadingChanged(const QWebEngineLoadingInfo& info) {
    // Reports the code, message and URL, then a failed end, to whichever callbacks are set.
    const auto error = [&](int code) {
        // An aborted load gave way to another one or to the user.
        if (code != kErrAborted)
            failedUrl_ = info.url();
        if (OnLoadError)
            OnLoadError(code, info.errorString().toStdString(), info.url().toString().toStdString());
        if (OnLoadEnd)
            OnLoadEnd(false);
    };
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        if (OnLoadStart)
            OnLoadStart();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        failedUrl_.clear();
        if (OnLoadEnd)
            OnLoadEnd(true);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A stop without an engine code counts as aborted, so failedUrl_ keeps its previous value.
        error(info.errorCode() != 0 ? info.errorCode() : kErrAborted);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // A server's answer with an error status is still a page it sent,
        // though not the one asked for.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            // Recorded as failed so IsShowing is false for it, yet reported as a successful end
            // with no OnLoadError.
            failedUrl_ = info.url();
            if (OnLoadEnd)
                OnLoadEnd(true);
        } else {
            error(info.errorCode());
        }
        break;
    }
}

void TVokChromium::ShowDevTools() {
    if (!view_)
        return;
    // Made once and reused; its page uses the same profile, and later calls only show and raise
    // it.
    if (!devTools_) {
        devTools_ = std::make_unique<QWebEngineView>();
        devTools_->setPage(new QWebEnginePage(profile_, devTools_.get()));
        devTools_->setWindowTitle(QStringLiteral("DevTools"));
        devTools_->resize(900, 600);
        view_->page()->setDevToolsPage(devTools_->page());
    }
    devTools_->show();
    devTools_->raise();
}

void TVokChromium::GoBack() {
    if (view_)
        view_->back();
}

void TVokChromium::GoForward() {
    if (view_)
        view_->forward();
}

void TVokChromium::Print(QWidget* dialogParent) {
    // One print at a time: printer_ stays set until the deferred reset after printFinished.
    if (!view_ || printer_)
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), dialogParent);
    // A cancelled dialog leaves printer_ empty, and the local printer is freed on return.
    if (ModalHooks::Exec(dialog) != QDialog::Accepted)
        return;
    printer_ = std::move(printer);
    view_->print(printer_.get());
}

// An empty string when no view exists.
std::string TVokChromium::FocusedFrameUrl() const { return view_ ? view_->url().toString().toStdString() : ""; }

bool TVokChromium::IsShowing(const std::string& url) const {
    const QUrl address(Q(url));
    // True only when the view's URL equals the given one, compared as QUrl, and that address's
    // last load did not fail.
    return view_ && view_->url() == address && failedUrl_ != address;
}
