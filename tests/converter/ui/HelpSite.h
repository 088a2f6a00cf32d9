#pragma once
// The maker's documentation site for the windows' help buttons: a loopback
// HTTP server with one page per name, named by TOVAN_HELP_SITE while the
// object lives, and the browser runtime installed in the program folder, so
// the help window shows the real page. The help window goes with the object.
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TVokChromium.h"
#include "framework/dialogs/TFormHelp.h"
#include "tests/support/BrowserRuntime.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/gui/GuiHelpers.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class HelpSite {
public:
    HelpSite(const std::string& programDir, const std::vector<std::string>& pages) {
        for (const std::string& page : pages)
            http_.Script("/" + page, testsupport::HttpScript()
                                         .Body("<html><head><title>" + page + "</title></head><body><h1>" + page +
                                               "</h1></body></html>")
                                         .ContentType("text/html; charset=utf-8"));
        ::setenv("TOVAN_HELP_SITE", http_.Url().c_str(), 1);
        testsupport::InstallBrowserRuntime(programDir);
    }
    ~HelpSite() {
        TFormHelp::FormFree();
        ::unsetenv("TOVAN_HELP_SITE");
    }
    HelpSite(const HelpSite&) = delete;
    HelpSite& operator=(const HelpSite&) = delete;

    std::string Url(const std::string& page) const { return http_.Url() + "/" + page; }

    // The help window is open with the one document (caption, page) and
    // shows the page, which came from this site.
    void ExpectShowsOnly(const std::string& caption, const std::string& page) const {
        TFormHelp* form = TFormHelp::FormHelp();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), "Помощь");
        ASSERT_EQ(form->rHelp->GetCount(), 1);
        const T_ItemHelp& item = *form->rHelp->GetItem(0);
        EXPECT_EQ(item.cCaption, caption);
        EXPECT_EQ(item.cURL, Url(page));
        EXPECT_EQ(item.cHTML, "");
        EXPECT_TRUE(item.lDefault);
        EXPECT_EQ(item.iLevel, 3);
        EXPECT_FALSE(form->VST->isVisible());
        ASSERT_NE(form->rChromium, nullptr);
        ASSERT_TRUE(testsupport::ServeUntil([&] { return form->rChromium->Browser()->title().toStdString() == page; }))
            << form->rChromium->cRuntimeError;
        EXPECT_EQ(form->rChromium->FocusedFrameUrl(), Url(page));
        EXPECT_EQ(http_.Hits("/" + page), 1);
    }

private:
    testsupport::TestHttpServer http_;
};
