// The browser component and its runtime: the first start without the runtime
// folder (checked, fetched with the loading frame, checked again), a wrong
// checksum, a runtime that did not come fetched at the next opening, an
// incomplete folder, the engine started once per process, and the engine's
// own pages in Russian.
#include "framework/controls/TLoadingFrame.h"
#include "framework/dialogs/QtTranslations.h"
#include "framework/help/ChromiumRuntime.h"
#include "framework/platform/SystemInfo.h"
#include "tests/framework/dialogs/HelpWindowFixture.h"
#include "tests/support/KitDownloadServer.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWebEngineView>
#include <QTimer>
#include <QWebEnginePage>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using testsupport::KitDownloadServer;

namespace {

// The captions of the loading frames shown while it lives.
class FrameCaptions {
public:
    FrameCaptions() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* frame = qobject_cast<TLoadingFrame*>(w); frame && frame->isVisible())
                    seen.insert(frame->pCaption->text().toStdString());
        });
        timer_.start(5);
    }
    std::set<std::string> seen;

private:
    QTimer timer_;
};

} // namespace

class RuntimeFetchTest : public HelpWindowTest {
protected:
    bool WithRuntime() const override { return false; }
    std::string Folder() const { return layout_.programDir + chromium::kRuntimeFolderName + "/"; }
    bool Complete() const {
        return chromium::FirstFailingCheck(Folder(), testsupport::BrowserRuntimeVersion()).name.empty();
    }
    void ExpectNoLeftovers() const {
        EXPECT_FALSE(fs::exists(layout_.programDir + chromium::kArchiveFileName));
        for (const auto& e : fs::directory_iterator(layout_.programDir))
            EXPECT_FALSE(e.path().filename().string().starts_with(std::string(chromium::kRuntimeFolderName) + "."))
                << e.path();
    }
};

// First start: the check names what is missing, the archive comes from the
// download server under the loading frame, the folder is complete and the
// page shows; the former runtime folder is gone. An opening meanwhile only
// hands over its list.
TEST_F(RuntimeFetchTest, TheFirstStartFetchesTheRuntime) {
    KitDownloadServer server(root_.path());
    fs::create_directories(layout_.programDir + "Chromium/locales");
    FrameCaptions frames;
    const auto second = List({{"Второй", Url("two")}});
    QTimer::singleShot(0, [&] { TFormHelp::FormOpen(second.get()); });
    TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
    EXPECT_EQ(Logged("TVokChromium CheckLibs ERROR - dont CheckDLLs: "),
              std::vector<std::string>{"TVokChromium CheckLibs ERROR - dont CheckDLLs: QtWebEngineProcess.version"});
    EXPECT_EQ(server.BrowserHits(testsupport::BrowserRuntimeArchive()), 1);
    EXPECT_TRUE(Complete());
    EXPECT_FALSE(fs::exists(layout_.programDir + "Chromium"));
    ExpectNoLeftovers();
    EXPECT_TRUE(frames.seen.contains("Загрузка библиотек Chromium"));
    EXPECT_EQ(Logged("TVokChromium Path:"), std::vector<std::string>{"TVokChromium Path:" + Folder()});
    ASSERT_TRUE(Shows("Второй"));
    EXPECT_EQ(Form().VST->GetText(Form().VST->AllNodes()[0], 0), "Второй");
    EXPECT_EQ(Hits("one"), 0);
}

// A wrong checksum leaves no runtime folder; the window opens without a
// browser and its status line says why; the page asked for is remembered.
TEST_F(RuntimeFetchTest, AWrongChecksumLeavesNoRuntime) {
    KitDownloadServer server(root_.path());
    server.WrongBrowserChecksum(testsupport::BrowserRuntimeArchive(), "123");
    TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
    ASSERT_NE(TFormHelp::FormHelp(), nullptr);
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(fs::exists(Folder()));
    ExpectNoLeftovers();
    EXPECT_FALSE(Chromium().isBrowserCreated);
    EXPECT_EQ(Chromium().Browser(), nullptr);
    EXPECT_EQ(Chromium().lastUrlMainFrame, Url("one"));
    EXPECT_TRUE(StatusShown());
    EXPECT_TRUE(Status().starts_with("Не удалось загрузить библиотеки Chromium: Загружен файл ")) << Status();
    EXPECT_NE(Status().find("CRC32 не совпадает"), std::string::npos) << Status();
    EXPECT_EQ(Logged("TVokChromium.CreateChromium (!) ERROR").size(), 1u);
    EXPECT_FALSE(TVokChromium::RuntimeStarted());
    // Without a browser the tool bar does nothing.
    Form().ToolButtonActBackward->click();
    Form().ToolButtonActPrint->click();
    Form().ToolButtonWebBrouser->click();
    EXPECT_EQ(Hits("one"), 0);
}

// A runtime that did not come (the server sent a broken archive) is fetched
// at the next opening of the window, and the page shows.
TEST_F(RuntimeFetchTest, ARuntimeThatDidNotComeIsFetchedAtTheNextOpening) {
    const auto list = List({{"Первый", Url("one")}});
    fs::create_directories(root_ / "broken");
    fs::create_directories(root_ / "server");
    {
        KitDownloadServer broken(root_ / "broken");
        broken.WrongBrowserChecksum(testsupport::BrowserRuntimeArchive(), "123");
        TFormHelp::FormOpen(list.get());
        ASSERT_FALSE(Chromium().isBrowserCreated);
    }
    KitDownloadServer server(root_ / "server");
    TFormHelp::FormOpen(list.get());
    EXPECT_EQ(server.BrowserHits(testsupport::BrowserRuntimeArchive()), 1);
    EXPECT_TRUE(Complete());
    ExpectNoLeftovers();
    ASSERT_TRUE(Chromium().isBrowserCreated);
    ASSERT_TRUE(Shows("Первый"));
    EXPECT_EQ(Logged("TVokChromium.CreateChromium end ").size(), 1u);
    EXPECT_EQ(Hits("one"), 1);
}

// An incomplete folder says what it lacks and is fetched again, once.
TEST_F(RuntimeFetchTest, AnIncompleteFolderIsFetchedAgain) {
    KitDownloadServer server(root_.path());
    testsupport::InstallBrowserRuntime(layout_.programDir);
    fs::remove(Folder() + "locales/ru.pak");
    QWidget parent;
    parent.show();
    TVokChromium* chromium = TVokChromium::CreateChromium(&parent, &parent);
    EXPECT_EQ(Logged("TVokChromium CheckLocales ERROR - dont CheckDLLs: "),
              std::vector<std::string>(2, "TVokChromium CheckLocales ERROR - dont CheckDLLs: ru.pak"));
    EXPECT_EQ(server.BrowserHits(testsupport::BrowserRuntimeArchive()), 1);
    EXPECT_TRUE(Complete());
    EXPECT_TRUE(chromium->isBrowserCreated);
}

// The engine is pointed at the runtime once per process (without its sandbox
// as root, drawing in software on Xvfb); every component gets a browser. A
// page asked for before the browser exists loads when it is made, the main
// frame's address first.
TEST_F(HelpWindowTest, TheEngineStartsOncePerProcess) {
    QWidget owner;
    QWidget first(&owner);
    QWidget second(&owner);
    owner.resize(600, 400);
    owner.show();
    TVokChromium* a = TVokChromium::CreateChromium(&owner, &first);
    TVokChromium* b = TVokChromium::CreateChromium(&owner, &second);
    EXPECT_TRUE(a->isBrowserCreated);
    EXPECT_TRUE(b->isBrowserCreated);
    EXPECT_NE(a->Browser(), b->Browser());
    EXPECT_EQ(Logged("TVokChromium.CreateChromium start ").size(), 2u);
    EXPECT_EQ(Logged("TVokChromium.CreateChromium end ").size(), 2u);
    EXPECT_EQ(Logged("TVokChromium StartMainProcess: "),
              std::vector<std::string>{"TVokChromium StartMainProcess: " + layout_.programDir +
                                       chromium::kRuntimeFolderName + "/"});
    EXPECT_EQ(Logged("TVokChromium: программа работает от имени root").size(), platform::IsRootUser_sys() ? 1u : 0u);
    EXPECT_EQ(Logged("TVokChromium: дисплей без аппаратной графики").size(), 1u);

    struct Case {
        const char* what;
        std::string load;
        std::string mainFrame;
        std::string title;
    };
    const Case cases[] = {
        {"the main frame's address wins", Url("one"), Url("two"), "Второй"},
        {"the remembered address", Url("one"), "", "Первый"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent(&owner);
        TVokChromium pending(&owner);
        pending.Load(c.load);
        if (!c.mainFrame.empty())
            pending.LoadMainFrame(c.mainFrame);
        EXPECT_EQ(pending.Browser(), nullptr);
        ASSERT_TRUE(pending.CreateBrowser(&parent));
        ASSERT_TRUE(ServeUntil([&] { return pending.Browser()->title().toStdString() == c.title; }));
    }

    a->ShowDevTools();
    ASSERT_NE(a->DevTools(), nullptr);
    EXPECT_TRUE(a->DevTools()->isVisible());
    EXPECT_EQ(a->Browser()->page()->devToolsPage(), a->DevTools()->page());
}

// The engine's own pages speak Russian: the error page of a load that failed
// comes from the runtime folder's ru.pak.
TEST_F(HelpWindowTest, TheEnginesOwnPagesSpeakRussian) {
    TFormHelp::FormOpen(List({{"Недоступен", "http://127.0.0.1:9/"}}).get());
    ASSERT_TRUE(ServeUntil([&] { return !messages_.empty(); }));
    QWebEnginePage* page = Chromium().Browser()->page();
    std::string text;
    bool asking = false;
    const bool russian = ServeUntil([&] {
        if (!asking) {
            asking = true;
            page->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                [&](const QVariant& v) {
                                    text = v.toString().toStdString();
                                    asking = false;
                                });
        }
        return text.find("ERR_UNSAFE_PORT") != std::string::npos;
    });
    ServeUntil([&] { return !asking; }); // no answer comes after the test
    EXPECT_TRUE(russian) << text;
    EXPECT_NE(text.find("Не удается получить доступ к сайту"), std::string::npos) << text;
    EXPECT_EQ(text.find("This site"), std::string::npos) << text;
}

// The browser's context menu speaks Russian too: its actions take Qt's
// translation of the web engine, loaded beside the base one at start-up. The
// menu the user gets with a right click is looked at and pictured.
TEST_F(HelpWindowTest, TheBrowsersContextMenuSpeaksRussian) {
    ASSERT_TRUE(InstallQtTranslations(*qApp));
    TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
    ASSERT_TRUE(Shows("Первый"));
    QWebEngineView* view = Chromium().Browser();
    const std::pair<QWebEnginePage::WebAction, std::string> actions[] = {
        {QWebEnginePage::Back, "Назад"},
        {QWebEnginePage::Forward, "Вперёд"},
        {QWebEnginePage::Reload, "Перезагрузить"},
        {QWebEnginePage::SavePage, "Сохранить страницу"},
        {QWebEnginePage::ViewSource, "Исходный код страницы"},
    };
    for (const auto& [action, text] : actions)
        EXPECT_EQ(view->page()->action(action)->text().toStdString(), text);

    QWidget* surface = view->focusProxy() != nullptr ? view->focusProxy() : view;
    QTest::mouseClick(surface->windowHandle() != nullptr ? surface->windowHandle() : view->window()->windowHandle(),
                      Qt::RightButton, {}, surface->mapTo(view->window(), surface->rect().center()));
    QMenu* menu = nullptr;
    ASSERT_TRUE(ServeUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible())
                menu = m;
        return menu != nullptr;
    }));
    std::vector<std::string> shown;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            shown.push_back(a->text().toStdString());
    testsupport::GrabToPng(menu, "help_context_menu");
    menu->close();
    EXPECT_EQ(shown, (std::vector<std::string>{"Назад", "Вперёд", "Перезагрузить", "Сохранить страницу",
                                               "Исходный код страницы"}));
}
