// The engine's switches in QTWEBENGINE_CHROMIUM_FLAGS as Qt WebEngine reads
// them back: a value with blanks stays one argument, what the variable cannot
// carry is refused with the switches unchanged, and a switch is found only as
// an argument of its own, not inside another's quoted value. (The engine
// taking them is the help window's test AHostTheResolverRulesMapIsServed.)
#include "framework/controls/ChromiumFlags.h"
#include "tests/support/ScopedEnv.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Flags() {
    const char* v = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    return v != nullptr ? v : "";
}

} // namespace

TEST(ChromiumFlags, AddedSwitchesKeepTheirBlanksOrAreRefused) {
    struct Case {
        const char* name;
        std::string value;
        bool added;
        std::string flags; // after, from "--disable-gpu"
    };
    const Case cases[] = {
        {"--lang", "ru", true, "--disable-gpu --lang=ru"},
        {"--no-sandbox", "", true, "--disable-gpu --no-sandbox"},
        {"--host-resolver-rules", "MAP *.invalid ~NOTFOUND", true,
         "--disable-gpu --host-resolver-rules=\"MAP *.invalid ~NOTFOUND\""},
        {"--user-agent", "say \"hi\"", false, "--disable-gpu"},
        {"--a b", "", false, "--disable-gpu"},
        {"--lang=ru", "", false, "--disable-gpu"},
        {"", "ru", false, "--disable-gpu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ScopedEnv env("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        EXPECT_EQ(chromium::AddEngineSwitch(c.name, c.value), c.added);
        EXPECT_EQ(Flags(), c.flags);
    }
}

TEST(ChromiumFlags, ASwitchIsFoundOnlyAsAnArgumentOfItsOwn) {
    struct Case {
        const char* flags;
        bool hasLang;
    };
    const Case cases[] = {
        {"--lang=en", true},
        {"--disable-gpu  --lang", true},
        {"--lang=\"en US\"", true},
        {"--language=en", false},
        {"--host-resolver-rules=\"MAP x --lang=en\"", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const testsupport::ScopedEnv env("QTWEBENGINE_CHROMIUM_FLAGS", c.flags);
        EXPECT_EQ(chromium::HasEngineSwitch("--lang"), c.hasLang);
    }
}
