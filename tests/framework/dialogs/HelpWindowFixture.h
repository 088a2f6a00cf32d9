#pragma once
// The help window and its browser on a program folder of the test's own:
// pages of a loopback HTTP server, the browser runtime installed (or left to
// be fetched), the message windows caught and the event loop served until a
// page shows. The engine starts once per process and keeps the runtime
// folder it was first pointed at: CTest runs each case in a process of its own.
#include "framework/controls/ChromiumFlags.h"
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TVokChromium.h"
#include "framework/controls/TvokLabel.h"
#include "framework/dialogs/TFormHelp.h"
#include "framework/help/T_Help.h"
#include "framework/log/FuncsMsg.h"
#include "framework/qt/ModalHooks.h"
#include "tests/support/BrowserRuntime.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QCoreApplication>
#include <QToolButton>
#include <QWebEngineView>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class HelpWindowTest : public LogFixture {
protected:
    struct Doc {
        Doc(std::string c, std::string u, bool d = false, std::string h = "")
            : caption(std::move(c)), url(std::move(u)), isDefault(d), html(std::move(h)) {}
        std::string caption;
        std::string url;
        bool isDefault;
        std::string html;
    };

    void SetUp() override {
        LogFixture::SetUp();
        SetInfMessageHandler({[this](const std::string& text, TMsgDlgType, uint32_t) { messages_.push_back(text); },
                              [this](const std::string& text, const std::string&, TMsgDlgType) { messages_.push_back(text); }});
        // The test's hosts are answered at once, without asking a name server:
        // docs.invalid is the loopback server, any other .invalid name unknown.
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        ASSERT_TRUE(chromium::AddEngineSwitch("--host-resolver-rules",
                                              "MAP " + kMappedHost + " 127.0.0.1, MAP *.invalid ~NOTFOUND"));
        Page("one", "Первый");
        Page("two", "Второй");
        if (WithRuntime())
            testsupport::InstallBrowserRuntime(layout_.programDir);
    }
    void TearDown() override {
        TFormHelp::FormFree();
        ModalHooks::SetDialogRunner({});
        SetInfMessageHandler({});
        testsupport::InstallModalGuards();
        LogFixture::TearDown();
    }
    // The runtime is in the program folder from the start.
    virtual bool WithRuntime() const { return true; }

    // A page with this title at /path, answered after stallMs.
    void Page(const std::string& path, const std::string& title, const std::string& body = "", int stallMs = 0) {
        http_.Script("/" + path, testsupport::HttpScript()
                                     .Body("<html><head><title>" + title + "</title></head><body><h1>" + title +
                                           "</h1>" + body + "</body></html>")
                                     .ContentType("text/html; charset=utf-8")
                                     .StallMs(stallMs));
    }
    std::string Url(const std::string& path) const { return http_.Url() + "/" + path; }
    // The page's address by the name the resolver rules map to the server.
    std::string MappedUrl(const std::string& path) const {
        return "http://" + kMappedHost + ":" + std::to_string(http_.Port()) + "/" + path;
    }
    inline static const std::string kMappedHost = "docs.invalid";
    int Hits(const std::string& path) const { return http_.Hits("/" + path); }

    static std::unique_ptr<T_Help> List(const std::vector<Doc>& docs) {
        auto help = std::make_unique<T_Help>(T_Help::kLevelEverybody);
        for (const Doc& d : docs)
            help->Add(d.caption, d.url, d.html, d.isDefault, T_Help::kLevelEverybody);
        return help;
    }

    TFormHelp& Form() const { return *TFormHelp::FormHelp(); }
    TVokChromium& Chromium() const { return *Form().rChromium; }
    std::string Title() const {
        QWebEngineView* view = Chromium().Browser();
        return view != nullptr ? view->title().toStdString() : "";
    }
    std::string Status() const { return Form().LabelStatus->text().toStdString(); }
    bool StatusShown() const { return Form().LabelStatus->isVisible(); }

    static bool ServeUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        return testsupport::ServeUntil(done, timeout);
    }
    // The page with this title has loaded and the status line is hidden again.
    bool Shows(const std::string& title) const {
        return ServeUntil([&] { return Title() == title && !StatusShown(); });
    }

    // The log's messages (without time stamp and thread tag) that start so.
    std::vector<std::string> Logged(const std::string& head) const {
        std::vector<std::string> found;
        for (const std::string& line : LogTail()) {
            const std::string text = line.substr(line.find("] ") + 2);
            if (text.starts_with(head))
                found.push_back(text);
        }
        return found;
    }

    testsupport::TestHttpServer http_;
    std::vector<std::string> messages_;
};
