#include "framework/platform/Spawn.h"

#include <gtest/gtest.h>

// What a child or a service sees: the base, each override set over it in
// turn, a later override of a name over an earlier one.
TEST(MergeEnvironment, OverridesReplaceByNameAndComeLast) {
    using Env = std::vector<std::string>;
    const Env base = {"PATH=/bin", "LANG=C", "PATHX=1", "HOME=/root"};
    EXPECT_EQ(platform::MergeEnvironment(base, {}), base);
    EXPECT_EQ(platform::MergeEnvironment(base, {"LANG=ru_RU.UTF-8", "NEW=x"}),
              (Env{"PATH=/bin", "PATHX=1", "HOME=/root", "LANG=ru_RU.UTF-8", "NEW=x"}));
    EXPECT_EQ(platform::MergeEnvironment(base, {"PATH=/a", "PATH=/b"}),
              (Env{"LANG=C", "PATHX=1", "HOME=/root", "PATH=/b"})); // "PATHX" is another name
    EXPECT_EQ(platform::MergeEnvironment(base, {"HOME="}), (Env{"PATH=/bin", "LANG=C", "PATHX=1", "HOME="}));
}

// Names are matched by their beginning; a value that holds the text is kept.
TEST(MergeEnvironment, DroppedPrefixesTakeWholeNames) {
    using Env = std::vector<std::string>;
    const Env base = {"QTWEBENGINEPROCESS_PATH=/p", "PATH=/bin", "QTWEBENGINE_DISABLE_SANDBOX=1", "X=QTWEBENGINE_"};
    EXPECT_EQ(platform::DropEnvironment(base, {}), base);
    EXPECT_EQ(platform::DropEnvironment(base, {"QTWEBENGINE"}), (Env{"PATH=/bin", "X=QTWEBENGINE_"}));
    EXPECT_EQ(platform::DropEnvironment(base, {"PATH", "X"}),
              (Env{"QTWEBENGINEPROCESS_PATH=/p", "QTWEBENGINE_DISABLE_SANDBOX=1"}));
}
