// The help window over the real browser: the tree of documents, the status
// line during a load, links that ask for a new window, history, printing, a
// second opening, load errors and aborted loads, a page that failed asked for
// again, the desktop's browser, the window taking input beside a modal
// window, and the message window of a load error closed with "Ок" (with a
// window manager on the display and without one).
#include "framework/controls/TvokButton.h"
#include "framework/dialogs/InfMessageWindows.h"
#include "framework/dialogs/TInfMessageForm.h"
#include "framework/dialogs/WindowOwner.h"
#include "tests/framework/dialogs/HelpWindowFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/gui/WindowManager.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>

namespace {

// Pages of a PDF file.
int PdfPages(const std::string& bytes) {
    static const std::regex page(R"(/Type\s*/Page[^s])");
    return static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
}

// Visible windows of the application.
int ShownWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() ? 1 : 0;
    return n;
}

int BrowserViews() {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        n += qobject_cast<QWebEngineView*>(w) != nullptr ? 1 : 0;
    return n;
}

// Clicks the help window's "WEB-браузере" button where the user would.
void ClickWebButton(TFormHelp& form) {
    QToolButton* button = form.ToolButtonWebBrouser;
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, button->mapTo(&form, button->rect().center()));
}

} // namespace

TEST_F(HelpWindowTest, AListWithoutDocumentsOpensNothing) {
    TFormHelp::FormOpen(nullptr);
    TFormHelp::FormOpen(List({}).get());
    // A document below the list's level was never taken.
    T_Help staffOnly(T_Help::kLevelAdmin);
    staffOnly.Add("Служебный", Url("one"), "", true, T_Help::kLevelTovan);
    TFormHelp::FormOpen(&staffOnly);
    EXPECT_EQ(TFormHelp::FormHelp(), nullptr);
    EXPECT_EQ(ShownWindows(), 0);
}

// One document: no tree; the status line says the page is loading while the
// server has not answered, and goes once it has.
TEST_F(HelpWindowTest, OneDocumentShowsItsPageWithoutATree) {
    Page("slow", "Медленный", "", 1500);
    TFormHelp::FormOpen(List({{"Медленный", Url("slow")}}).get());
    ASSERT_NE(TFormHelp::FormHelp(), nullptr);
    EXPECT_EQ(Form().windowTitle(), "Помощь");
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(Form().VST->isVisible());
    ASSERT_TRUE(ServeUntil([&] { return Hits("slow") == 1; }));
    EXPECT_TRUE(StatusShown());
    EXPECT_EQ(Status(), "Идет загрузка данных ...");
    ASSERT_TRUE(Shows("Медленный"));
    EXPECT_EQ(Chromium().FocusedFrameUrl(), Url("slow"));
    EXPECT_EQ(Hits("slow"), 1);

    // The tool bar as the user sees it.
    EXPECT_EQ(Form().ToolButtonActBackward->toolTip(), "Переход к предыдущей странице");
    EXPECT_EQ(Form().ActBackward->text(), "Назад");
    EXPECT_EQ(Form().ToolButtonActForward->toolTip(), "Переход к следующей странице");
    EXPECT_EQ(Form().ActForward->text(), "Вперед");
    EXPECT_EQ(Form().ToolButtonActPrint->toolTip(), "Печать страницы");
    EXPECT_EQ(Form().ToolButtonWebBrouser->text(), "WEB-браузере");
    EXPECT_EQ(Form().ToolButtonWebBrouser->toolTip(), "Открыть во внешем WEB-браузере");
    EXPECT_EQ(Form().ActWebBrouser->toolTip(), "Открыть страницу во внешнем WEB-браузере");

    // Closing hides the window; the next opening shows the same one.
    TFormHelp* first = &Form();
    Form().close();
    EXPECT_FALSE(first->isVisible());
    TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
    EXPECT_EQ(TFormHelp::FormHelp(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(Shows("Первый"));
}

// Two documents: the tree lists their captions (drawn as HTML); the later of
// two defaults is focused and shown; a click shows the other.
TEST_F(HelpWindowTest, TwoDocumentsAreChosenInTheTree) {
    TFormHelp::FormOpen(List({{"<b>Первый</b> документ", Url("one"), true},
                              {"Второй <i>документ</i>", Url("two"), true}})
                            .get());
    TVirtualSearchStringTree& tree = *Form().VST;
    EXPECT_TRUE(tree.isVisible());
    ASSERT_EQ(tree.RootNodeCount(), 2);
    const std::vector<TVirtualNode*> nodes = tree.AllNodes();
    EXPECT_EQ(tree.FocusedNode(), nodes[1]);
    EXPECT_EQ(tree.GetText(nodes[0], 0), "Первый документ");
    EXPECT_EQ(tree.Header().Columns().Items(0)->Text(), "Наименование документа");
    ASSERT_TRUE(Shows("Второй"));
    EXPECT_EQ(Hits("one"), 0);

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(tree.Model().IndexOf(nodes[0])).center());
    EXPECT_EQ(tree.FocusedNode(), nodes[0]);
    ASSERT_TRUE(Shows("Первый"));
    EXPECT_EQ(Hits("one"), 1); // the click and the selection ask for the page once
}

// A link that asks for a new window shows its page in the same browser, and
// history goes back and forward over it.
TEST_F(HelpWindowTest, ALinkForANewWindowStaysInTheBrowserWithItsHistory) {
    Page("links", "Ссылки", "<a id='blank' href='/two' target='_blank'>в новом окне</a>");
    TFormHelp::FormOpen(List({{"Ссылки", Url("links")}}).get());
    ASSERT_TRUE(Shows("Ссылки"));
    QWebEngineView* view = Chromium().Browser();
    const int windows = ShownWindows();

    view->page()->runJavaScript(QStringLiteral("document.getElementById('blank').click()"));
    ASSERT_TRUE(Shows("Второй"));
    EXPECT_EQ(Chromium().Browser(), view);
    EXPECT_EQ(ShownWindows(), windows);
    EXPECT_EQ(BrowserViews(), 1);
    EXPECT_EQ(Logged("TVokChromium.BeforePopupSingleWinTab:"),
              std::vector<std::string>(2, "TVokChromium.BeforePopupSingleWinTab:" + Url("two")));

    Form().ToolButtonActBackward->click();
    ASSERT_TRUE(Shows("Ссылки"));
    Form().ToolButtonActForward->click();
    ASSERT_TRUE(Shows("Второй"));
}

TEST_F(HelpWindowTest, PrintingWritesThePageToThePrinter) {
    TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
    ASSERT_TRUE(Shows("Первый"));
    const std::string pdf = root_ / "page.pdf";
    int asked = 0;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        ++asked;
        auto* printDialog = qobject_cast<QPrintDialog*>(&dialog);
        if (printDialog == nullptr)
            return int(QDialog::Rejected);
        printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        printDialog->printer()->setOutputFileName(QString::fromStdString(pdf));
        return int(QDialog::Accepted);
    });
    Form().ToolButtonActPrint->click();
    ASSERT_TRUE(ServeUntil([&] { return !Chromium().Printing(); }));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string bytes = testsupport::ReadBytes(pdf);
    EXPECT_TRUE(bytes.starts_with("%PDF-"));
    EXPECT_GE(PdfPages(bytes), 1);
}

// A second opening replaces the tree and shows the new default in the same browser.
TEST_F(HelpWindowTest, ASecondOpeningReplacesTheListInTheSameBrowser) {
    Page("three", "Третий");
    Page("four", "Четвертый");
    TFormHelp::FormOpen(List({{"Первый", Url("one"), true}, {"Второй", Url("two")}}).get());
    ASSERT_TRUE(Shows("Первый"));
    TVokChromium* chromium = &Chromium();
    QWebEngineView* view = chromium->Browser();

    TFormHelp::FormOpen(List({{"Третий", Url("three")}, {"Четвертый", Url("four"), true}}).get());
    TVirtualSearchStringTree& tree = *Form().VST;
    ASSERT_EQ(tree.RootNodeCount(), 2);
    EXPECT_EQ(tree.GetText(tree.AllNodes()[0], 0), "Третий");
    EXPECT_EQ(tree.FocusedNode(), tree.AllNodes()[1]);
    ASSERT_TRUE(Shows("Четвертый"));
    EXPECT_EQ(Form().rChromium, chromium);
    EXPECT_EQ(chromium->Browser(), view);
    EXPECT_EQ(Logged("TVokChromium.CreateChromium start ").size(), 1u);
    EXPECT_EQ(Hits("three"), 0);
}

// A page that fails says why in the status line and in a message window,
// until a later page shows.
TEST_F(HelpWindowTest, APageOnAnUnresolvableHostSaysWhy) {
    const std::string error =
        "Ошибка загрузки данных: не удалось найти адрес сервера nohost.invalid. Код ошибки = -105";
    TFormHelp::FormOpen(List({{"Нет сервера", "http://nohost.invalid/", true}, {"Первый", Url("one")}}).get());
    ASSERT_TRUE(ServeUntil([&] { return !messages_.empty(); }));
    EXPECT_EQ(messages_, std::vector<std::string>{error});
    EXPECT_TRUE(StatusShown());
    EXPECT_EQ(Status(), error);
    EXPECT_EQ(Chromium().iError, -105);
    EXPECT_EQ(Chromium().cError, error);

    Form().VST->SetFocusedNode(Form().VST->AllNodes()[1]);
    ASSERT_TRUE(Shows("Первый"));
    EXPECT_EQ(Chromium().iError, 0);
    EXPECT_EQ(Chromium().cError, "");
    EXPECT_EQ(messages_.size(), 1u);
}

// The reason of a failed page is Russian, in the status line and in the
// message window: a server not found, one that refuses, one whose certificate
// fails its check. The engine's English name of the error is for the log.
TEST_F(HelpWindowTest, ALoadErrorIsToldInRussian) {
    std::optional<testsupport::TestHttpServer> gone(std::in_place);
    const int port = gone->Port();
    const std::string refused = gone->Url() + "/help";
    gone.reset();
    testsupport::CertProfile profile;
    profile.commonName = "127.0.0.1";
    profile.ipAddresses = {"127.0.0.1"};
    const testsupport::TestCertificate selfSigned = testsupport::IssueCertificate(profile, nullptr);
    testsupport::TestHttpServer untrusted("127.0.0.1", selfSigned, {});
    const std::string unchecked = untrusted.Url() + "/one";

    struct Case {
        std::string url;
        int code;
        std::string reason;
        std::string engine;
    };
    const Case cases[] = {
        {"http://nohost.invalid/", -105, "не удалось найти адрес сервера nohost.invalid", "net::ERR_NAME_NOT_RESOLVED"},
        {refused, -102, "сервер 127.0.0.1:" + std::to_string(port) + " отказал в подключении",
         "net::ERR_CONNECTION_REFUSED"},
        {unchecked, -202, "сертификат сервера 127.0.0.1 выдан неизвестным центром сертификации",
         "net::ERR_CERT_AUTHORITY_INVALID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        messages_.clear();
        TFormHelp::FormOpen(List({{"Справка", c.url}}).get());
        ASSERT_TRUE(ServeUntil([&] { return !messages_.empty(); }));
        const std::string error = "Ошибка загрузки данных: " + c.reason + ". Код ошибки = " + std::to_string(c.code);
        EXPECT_EQ(messages_, std::vector<std::string>{error});
        EXPECT_TRUE(StatusShown());
        EXPECT_EQ(Status(), error);
        EXPECT_EQ(Logged("Warning: TFormHelp.wbOnLoadError: " + c.url),
                  std::vector<std::string>{"Warning: TFormHelp.wbOnLoadError: " + c.url + ": " + error + " (" +
                                           c.engine + ")"});
    }
    EXPECT_EQ(untrusted.Hits("/one"), 0);
}

// The resolver rules reach the engine whole, blanks and all: the name they
// map to the loopback server is served, and no name server is asked.
TEST_F(HelpWindowTest, AHostTheResolverRulesMapIsServed) {
    TFormHelp::FormOpen(List({{"Первый", MappedUrl("one"), true}}).get());
    ASSERT_TRUE(ServeUntil([&] { return (Title() == "Первый" && !StatusShown()) || !messages_.empty(); }));
    EXPECT_EQ(messages_, std::vector<std::string>{});
    EXPECT_EQ(Title(), "Первый");
    EXPECT_EQ(Hits("one"), 1);
}

// A load stopped before the server answered is no error.
TEST_F(HelpWindowTest, AnAbortedLoadShowsNothing) {
    Page("stall", "Долгий", "", 3000);
    TFormHelp::FormOpen(List({{"Долгий", Url("stall")}}).get());
    ASSERT_TRUE(ServeUntil([&] { return Hits("stall") == 1; }));
    Chromium().Browser()->stop();
    ASSERT_TRUE(ServeUntil([&] { return !StatusShown(); }));
    ServeUntil([] { return false; }, std::chrono::milliseconds(300)); // a message would be posted by now
    EXPECT_EQ(messages_, std::vector<std::string>{});
    EXPECT_EQ(Chromium().iError, 0);
    EXPECT_EQ(Logged("Warning: TFormHelp.wbOnLoadError"), std::vector<std::string>{});
}

// Only web addresses go to the desktop's browser; a document of HTML text
// is shown but not handed on.
TEST_F(HelpWindowTest, TheDesktopsBrowserGetsWebAddressesOnly) {
    std::vector<std::string> opened;
    TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
    Form().OpenUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    ASSERT_TRUE(Shows("Первый"));
    Form().ToolButtonWebBrouser->click();
    EXPECT_EQ(opened, std::vector<std::string>{Url("one")});

    TFormHelp::FormOpen(List({{"Текст", "", false,
                               "<html><head><title>Встроенный</title></head><body>Текст справки</body></html>"}})
                            .get());
    ASSERT_TRUE(Shows("Встроенный"));
    Form().ToolButtonWebBrouser->click();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(Logged("Warning: TFormHelp.ActWebBrouserExecute: во внешний браузер передаются только адреса http и "
                     "https: ")
                  .size(),
              1u);
}

// A modal window blocks the others; the help window, opened before or after
// it, still takes the user's clicks.
TEST_F(HelpWindowTest, TheHelpWindowTakesInputBesideAModalWindow) {
    std::vector<std::string> opened;
    for (bool helpFirst : {false, true}) {
        SCOPED_TRACE(helpFirst ? "help window first" : "modal window first");
        QWidget modal;
        modal.setWindowTitle(QStringLiteral("Модальное окно"));
        modal.setWindowModality(Qt::ApplicationModal);
        modal.resize(300, 200);
        if (helpFirst)
            TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
        modal.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));
        if (!helpFirst)
            TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
        Form().OpenUrl = [&](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        ASSERT_TRUE(Shows("Первый"));
        ServeUntil([] { return false; }, std::chrono::milliseconds(100));
        opened.clear();
        ClickWebButton(Form());
        EXPECT_EQ(opened, std::vector<std::string>{Url("one")});
    }
}

// A page of a site that is down fails; once the site is back, asking for help
// again loads it (in the same browser, without a second message).
TEST_F(HelpWindowTest, APageThatFailedLoadsWhenAskedForAgain) {
    std::optional<testsupport::TestHttpServer> site(std::in_place);
    const int port = site->Port();
    const std::string url = site->Url() + "/help";
    site.reset();
    const auto list = List({{"Справка", url}});
    TFormHelp::FormOpen(list.get());
    ASSERT_TRUE(ServeUntil([&] { return !messages_.empty(); }));
    EXPECT_EQ(messages_, std::vector<std::string>{"Ошибка загрузки данных: сервер 127.0.0.1:" + std::to_string(port) +
                                                  " отказал в подключении. Код ошибки = -102"});
    EXPECT_FALSE(Chromium().IsShowing(url));

    site.emplace("127.0.0.1", port);
    site->Script("/help", testsupport::HttpScript()
                              .Body("<html><head><title>Справка</title></head><body>Текст</body></html>")
                              .ContentType("text/html; charset=utf-8"));
    QWebEngineView* view = Chromium().Browser();
    TFormHelp::FormOpen(list.get());
    ASSERT_TRUE(Shows("Справка"));
    EXPECT_EQ(site->Hits("/help"), 1);
    EXPECT_EQ(Chromium().Browser(), view);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(Chromium().iError, 0);
}

// "WEB-браузере" starts the desktop's opener (here a recording stand-in for
// xdg-open) with the page, and with none of the settings the program keeps
// in its environment for its own engine: the helper's path, the resources,
// the locales, the flags, the sandbox switched off.
TEST_F(HelpWindowTest, TheDesktopsBrowserGetsNoneOfTheEnginesSettings) {
    const std::string bin = root_ / "bin";
    const std::string seen = root_ / "opened.env";
    std::filesystem::create_directories(bin);
    testsupport::WriteBytes(bin + "/xdg-open",
                            "#!/bin/sh\n{ echo \"url=$1\"; env; } > '" + seen + ".part' && mv '" + seen + ".part' '" +
                                seen + "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const testsupport::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));

    TFormHelp::FormOpen(List({{"Первый", Url("one")}}).get());
    ASSERT_TRUE(Shows("Первый"));
    // The program's engine runs on them.
    for (const char* name : {"QTWEBENGINEPROCESS_PATH", "QTWEBENGINE_RESOURCES_PATH", "QTWEBENGINE_LOCALES_PATH",
                             "QTWEBENGINE_CHROMIUM_FLAGS"})
        EXPECT_NE(std::getenv(name), nullptr) << name;
    ClickWebButton(Form());
    ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(seen); }));
    const std::string env = testsupport::ReadBytes(seen);
    EXPECT_TRUE(env.starts_with("url=" + Url("one") + "\n")) << env;
    EXPECT_EQ(env.find("QTWEBENGINE"), std::string::npos) << env;
}

namespace {

// The real message windows, shown modally, over the help window.
class HelpWindowMessageTest : public HelpWindowTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HelpWindowTest::SetUp();
        if (GetParam()) {
            windowManager_.emplace();
            ASSERT_TRUE(windowManager_->WaitManaging());
        }
        InstallInfMessageWindows();
    }

    std::optional<testsupport::WindowManager> windowManager_;
};

} // namespace

// The help window asked for from a modal window (as the program's main window
// is); with the help window active, a link to a page that fails shows the
// message window over it; "Ок" closes the message window, the program goes on
// and the help window takes the user's clicks again. No window became the
// owner of its own owner on the way (Qt walked that circle for ever when the
// message window went).
TEST_P(HelpWindowMessageTest, OkClosesTheMessageWindowOfALoadError) {
    Page("links", "Ссылки", "<a id='down' href='http://127.0.0.1:9/'>сайт недоступен</a>");
    QWidget main;
    main.setWindowTitle(QStringLiteral("Главное окно"));
    main.setWindowModality(Qt::ApplicationModal);
    main.resize(400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TFormHelp::FormOpen(List({{"Ссылки", Url("links")}}).get());
    ASSERT_TRUE(Shows("Ссылки"));
    // Without a window manager only a window already on the screen is given
    // the focus it asks for.
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    EXPECT_EQ(testsupport::DisplayIsManaged(), GetParam());

    testsupport::RealModalWindows realModal;
    testsupport::MainThreadWatchdog watchdog("the message window of a load error", std::chrono::seconds(90));
    // The user reads the message window and presses "Ок".
    std::string shown;
    QWidget* owner = nullptr;
    bool pressed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TInfMessageForm*>(QApplication::activeModalWidget());
        if (pressed || box == nullptr || !box->isVisible() || !box->windowHandle()->isExposed())
            return;
        pressed = true;
        shown = box->Text();
        owner = box->parentWidget();
        testsupport::GrabScreenToPng(std::string("help_load_error_") + (GetParam() ? "wm" : "nowm"));
        QTest::mouseClick(box->btOk, Qt::LeftButton);
    });
    user.start(50);
    Chromium().Browser()->page()->runJavaScript(QStringLiteral("document.getElementById('down').click()"));
    ASSERT_TRUE(ServeUntil([&] {
        return pressed && qobject_cast<TInfMessageForm*>(QApplication::activeModalWidget()) == nullptr;
    }));
    EXPECT_EQ(QApplication::activeModalWidget(), &main);
    user.stop();

    EXPECT_EQ(shown, "Ошибка загрузки данных: браузер не открывает страницы на порту 9. Код ошибки = -312");
    EXPECT_EQ(owner, &Form());
    // The help window still belongs to the window it was asked from.
    EXPECT_EQ(Form().windowHandle()->transientParent(), main.windowHandle());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<TInfMessageForm*>(w), nullptr);
        if (QWindow* window = w->windowHandle()) {
            EXPECT_FALSE(winowner::IsOwnerOf(window, window->transientParent()));
        }
    }
    EXPECT_EQ(Status(), shown);

    std::vector<std::string> opened;
    Form().OpenUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    ClickWebButton(Form());
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:9/"});
    testsupport::GrabScreenToPng(std::string("help_after_ok_") + (GetParam() ? "wm" : "nowm"));
}

INSTANTIATE_TEST_SUITE_P(Display, HelpWindowMessageTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithWindowManager" : "WithoutWindowManager";
                         });
