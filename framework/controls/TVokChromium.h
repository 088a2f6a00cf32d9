#pragma once
// The embedded browser on Qt WebEngine. CreateChromium makes the engine's
// runtime folder ready (checked, fetched from the download server when
// missing or incomplete), points the engine at it once per process and
// hosts a browser in a parent widget; a page asked for before the browser
// exists is remembered and loaded when it is made (the main frame's address
// wins). A page that asks for a new window is shown in the same browser, and
// load start, end and error reach the holder's handlers with Chromium's
// error codes (-3: the load was aborted). Main thread only.
//
// The component is split by concern: the runtime and the engine's start
// (TVokChromiumRuntime.cpp) and the browser itself (TVokChromium.cpp).
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <string>

class QPrinter;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWidget;

class TVokChromium : public QObject {
    Q_OBJECT
public:
    // Chromium's code of an aborted load.
    static constexpr int kErrAborted = -3;

    // A component without a browser.
    explicit TVokChromium(QObject* AOwner);
    ~TVokChromium() override;

    // Makes the runtime ready and returns a component with its browser in
    // rfParent; without a usable runtime the component has no browser and
    // cRuntimeError says why. The owner frees it.
    static TVokChromium* CreateChromium(QObject* AOwner, QWidget* rfParent);
    // Makes sure the runtime folder is present: fetched when missing, or
    // always when iReload, with the loading frame over iParentControl.
    // Returns the folder with trailing delimiter; fetchError (optional)
    // receives the fetch's failure text.
    static std::string LoadLibChromium(QWidget* iParentControl, bool iReload, std::string* fetchError = nullptr);
    // The engine was pointed at the runtime folder in this process.
    static bool RuntimeStarted();

    // Remembers the address and loads it when the browser exists.
    void Load(const std::string& url);
    void LoadMainFrame(const std::string& url);
    // Shows the HTML text (an empty page while there is no browser).
    void LoadHtml(const std::string& html);
    // Makes the browser in parent once the engine runs, then loads the
    // remembered address; false when there is no browser.
    bool CreateBrowser(QWidget* parent);
    // The engine's developer tools in a window of their own.
    void ShowDevTools();
    void GoBack();
    void GoForward();
    // Asks for a printer (through ModalHooks) and prints the page to it.
    void Print(QWidget* dialogParent);
    // A print runs.
    bool Printing() const { return printer_ != nullptr; }
    // The address the browser shows or goes to; empty without a browser.
    std::string FocusedFrameUrl() const;
    // The browser shows, or goes to, this address; not when its load failed
    // (the engine's error page stands in its place), so asking again loads it.
    bool IsShowing(const std::string& url) const;

    QWebEngineView* Browser() const { return view_.data(); }
    QWebEngineView* DevTools() const { return devTools_.get(); }

    // The holder's handlers. A failed or aborted load reports its error first,
    // then its end with ok false.
    std::function<void()> OnLoadStart;
    std::function<void(bool ok)> OnLoadEnd;
    std::function<void(int errorCode, const std::string& errorText, const std::string& failedUrl)> OnLoadError;

    std::string lastUrl;
    std::string lastUrlMainFrame;
    QPointer<QWidget> fParent;
    // The page-load error a holder recorded; 0 = none.
    int iError = 0;
    std::string cError;
    bool isBrowserCreated = false;
    // Why there is no browser: the runtime could not be fetched or is incomplete.
    std::string cRuntimeError;

private:
    void ChromiumAfterCreated();
    void BeforePopupSingleWinTab(QWebEngineNewWindowRequest& request);
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    void LoadNow(const std::string& url);

    QWebEngineProfile* profile_ = nullptr;
    QPointer<QWebEngineView> view_;
    std::unique_ptr<QWebEngineView> devTools_;
    std::unique_ptr<QPrinter> printer_;
    // The address whose load failed last; empty once a load is asked for or
    // a page has shown.
    QUrl failedUrl_;
};
