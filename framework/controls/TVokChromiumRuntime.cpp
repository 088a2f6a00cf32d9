// The runtime side of the browser: the folder is checked and fetched
// (framework/help/ChromiumRuntime), and the engine is pointed at it once per
// process, before the first browser is made. The engine reads its places
// from the environment when it starts: the helper sub-process
// (QTWEBENGINEPROCESS_PATH), the resource packs (QTWEBENGINE_RESOURCES_PATH)
// and the locales (QTWEBENGINE_LOCALES_PATH). Its libraries are the ones the
// program is linked with; the folder's version record says which build it
// belongs to.
#include "framework/controls/TVokChromium.h"

#include "framework/controls/ChromiumFlags.h"
#include "framework/controls/DisplayRendering.h"
#include "framework/controls/TLoadingFrameHost.h"
#include "framework/help/ChromiumRuntime.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/SystemInfo.h"
#include "framework/qt/QtMainThread.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"

#include <QApplication>
#include <QByteArray>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace {

// The process-wide state of the runtime: set up by the first CreateChromium,
// started (pointed at the folder) once.
struct TRuntimeState {
    bool applicationCreated = false;
    bool runtimeStarted = false;
};

TRuntimeState& State() {
    static TRuntimeState state;
    return state;
}

std::string EngineVersion() { return qWebEngineVersion(); }

QByteArray Bytes(const std::string& s) { return QByteArray::fromStdString(s); }

// Chromium's own sandbox needs a user it can drop rights from; as root it
// cannot start, so it is switched off then, and only then.
void SandboxForUser() {
    if (!platform::IsRootUser_sys())
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    WriteLog("TVokChromium: программа работает от имени root, песочница Chromium отключена");
}

void RenderingForDisplay() {
    if (!DisplayRendersInSoftware())
        return;
    chromium::AddEngineSwitch("--disable-gpu");
    WriteLog("TVokChromium: дисплей без аппаратной графики, страницы рисуются программно");
}

// The engine's own pages (its error pages) speak the language of the
// program's locale (LANG): English on a machine without a Russian one. The
// program speaks Russian, and the runtime folder carries the engine's Russian
// texts (ru.pak) for it.
void PagesInRussian() {
    if (!chromium::HasEngineSwitch("--lang"))
        chromium::AddEngineSwitch("--lang", "ru");
}

// Points the engine at the folder; the engine itself starts with the first
// page. Needs the application of the windows.
bool StartMainProcess(const std::string& folder) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const chromium::TRuntimePaths paths = chromium::RuntimePathsIn(folder);
    qputenv("QTWEBENGINEPROCESS_PATH", Bytes(paths.BrowserSubprocessPath));
    qputenv("QTWEBENGINE_RESOURCES_PATH", Bytes(T_FileName::FolderSlejDel(paths.ResourcesDir)));
    qputenv("QTWEBENGINE_LOCALES_PATH", Bytes(T_FileName::FolderSlejDel(paths.LocalesDir)));
    SandboxForUser();
    RenderingForDisplay();
    PagesInRussian();
    WriteLog("TVokChromium StartMainProcess: " + folder);
    return true;
}

// What the user is told when the runtime cannot be used.
std::string RuntimeError(const std::string& folder, const std::string& fetchError) {
    if (!fetchError.empty())
        return "Не удалось загрузить библиотеки Chromium: " + fetchError;
    const chromium::TRuntimeCheck failed = chromium::FirstFailingCheck(folder, EngineVersion());
    if (!failed.name.empty())
        return "Библиотеки Chromium неполны (" + failed.name + ")";
    return "Браузер не запущен: нет приложения окон";
}

} // namespace

bool TVokChromium::RuntimeStarted() { return State().runtimeStarted; }

std::string TVokChromium::LoadLibChromium(QWidget* iParentControl, bool iReload, std::string* fetchError) {
    // The download posts the frame's creation and release to the main thread
    // and may return before they ran: the host and its dispatcher stay alive
    // until a call queued after theirs.
    struct FrameHost {
        explicit FrameHost(QWidget* window) : host(window) {}
        QtMainThread mainThread;
        TLoadingFrameHost host;
    };
    auto frame = std::make_shared<FrameHost>(iParentControl);
    std::string error;
    const std::string folder =
        chromium::LoadLibChromium(iReload, EngineVersion(), &frame->host, &frame->mainThread, error);
    PostToQtMainThread([frame] {});
    if (fetchError != nullptr)
        *fetchError = error;
    return folder;
}

TVokChromium* TVokChromium::CreateChromium(QObject* AOwner, QWidget* rfParent) {
    TRuntimeState& state = State();
    if (!state.applicationCreated) {
        state.applicationCreated = true;
        // Says in the log what a first start lacks.
        chromium::CheckChromiumLibs(chromium::RuntimeFolder(), EngineVersion());
    }
    auto* component = new TVokChromium(AOwner);

    const bool present = T_File::FolderExists(chromium::RuntimeFolder());
    std::string fetchError;
    const std::string path = LoadLibChromium(rfParent, false, &fetchError);
    WriteLog("TVokChromium Path:" + path);
    WriteLog("TVokChromium.CreateChromium start ");
    bool complete = fetchError.empty() && chromium::CheckChromiumLibs(path, EngineVersion());
    // An incomplete folder is fetched again, once: a fresh fetch is not repeated.
    if (!complete && present) {
        LoadLibChromium(rfParent, true, &fetchError);
        complete = fetchError.empty() && chromium::CheckChromiumLibs(path, EngineVersion());
    }
    if (!state.runtimeStarted) {
        if (!complete || !StartMainProcess(path)) {
            WriteLog("TVokChromium.CreateChromium (!) ERROR");
            component->cRuntimeError = RuntimeError(path, fetchError);
            return component;
        }
        state.runtimeStarted = true;
    }
    WriteLog("TVokChromium.CreateChromium end ");
    component->lastUrl.clear();
    component->lastUrlMainFrame.clear();
    component->fParent = rfParent;
    component->CreateBrowser(rfParent);
    component->Load("about:blank");
    component->iError = 0;
    component->cError.clear();
    return component;
}
