// Window owners: a window never becomes the owner of a window it owns itself
// (directly or further down), so no chain of owners closes a circle.
#include "framework/dialogs/WindowOwner.h"

#include <QWindow>
#include <gtest/gtest.h>

namespace {

// main <- help <- message: help belongs to main, the message window to help.
struct Chain {
    QWindow main;
    QWindow help;
    QWindow message;
    QWindow other;
    Chain() {
        help.setTransientParent(&main);
        message.setTransientParent(&help);
    }
};

TEST(WindowOwner, AWindowNeverOwnsItsOwnOwner) {
    struct Case {
        const char* what;
        QWindow Chain::*window;
        QWindow Chain::*owner;
        bool taken;
    };
    const Case cases[] = {
        {"itself", &Chain::help, &Chain::help, false},
        {"the window it owns", &Chain::help, &Chain::message, false},
        {"a window it owns further down", &Chain::main, &Chain::message, false},
        {"a window of another chain", &Chain::help, &Chain::other, true},
        {"its owner's owner", &Chain::message, &Chain::main, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain chain;
        QWindow& window = chain.*c.window;
        QWindow& owner = chain.*c.owner;
        QWindow* before = window.transientParent();
        EXPECT_EQ(winowner::IsOwnerOf(&window, &owner), !c.taken);
        EXPECT_EQ(winowner::SetOwner(&window, &owner), c.taken);
        EXPECT_EQ(window.transientParent(), c.taken ? &owner : before);
        // Whatever was asked, every chain still ends.
        for (QWindow* w : {&chain.main, &chain.help, &chain.message, &chain.other})
            EXPECT_FALSE(winowner::IsOwnerOf(w, w->transientParent()));
    }
}

TEST(WindowOwner, NoOwnerFreesTheWindow) {
    Chain chain;
    EXPECT_TRUE(winowner::SetOwner(&chain.message, nullptr));
    EXPECT_EQ(chain.message.transientParent(), nullptr);
    EXPECT_FALSE(winowner::SetOwner(nullptr, &chain.main));
}

} // namespace
