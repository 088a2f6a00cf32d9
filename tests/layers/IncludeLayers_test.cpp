// The layering check against the real tree, and against small trees that
// spell an include that runs up the layers in every way the compiler takes.
#include "tests/layers/IncludeLayers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(IncludeLayers, NoIncludeOfTheSourcesRunsUpTheLayers) {
    const auto found = layers::Violations(DBC_SOURCE_ROOT);
    std::string all;
    for (const auto& line : found)
        all += line + "\n";
    EXPECT_TRUE(found.empty()) << all;
}

struct Spelling {
    const char* name;
    const char* file; // the including file, relative to the root
    const char* line;
    bool runsUp;
};

class IncludeSpellings : public testing::TestWithParam<Spelling> {};

TEST_P(IncludeSpellings, AreJudgedByTheFileTheyReach) {
    testsupport::TempDir root;
    for (const char* header : {"framework/text/Low.h", "framework/http/High.h", "converter/servers/Low.h",
                               "converter/run/High.h", "converter/main.h"}) {
        fs::create_directories(fs::path(root / header).parent_path());
        testsupport::WriteBytes(root / header, "#pragma once\n");
    }
    const Spelling& s = GetParam();
    fs::create_directories(fs::path(root / s.file).parent_path());
    testsupport::WriteBytes(root / s.file, std::string("// a file\n") + s.line + "\nint x;\n");
    const auto found = layers::Violations(root.path());
    EXPECT_EQ(!found.empty(), s.runsUp) << (found.empty() ? std::string("nothing found") : found.front());
}

INSTANTIATE_TEST_SUITE_P(
    Layers, IncludeSpellings,
    testing::Values(
        Spelling{"Quoted", "converter/servers/A.cpp", "#include \"converter/run/High.h\"", true},
        Spelling{"AngleBrackets", "converter/servers/A.cpp", "#include <converter/run/High.h>", true},
        Spelling{"Relative", "converter/servers/A.cpp", "#include \"../run/High.h\"", true},
        Spelling{"RelativeAndMissing", "converter/servers/A.cpp", "#include \"../run/Gone.h\"", true},
        Spelling{"SpaceAfterHash", "converter/servers/A.cpp", "# include \"converter/run/High.h\"", true},
        Spelling{"SpacesAndTab", "converter/servers/A.cpp", "  #  include\t<converter/run/High.h>", true},
        Spelling{"NoSpaceBeforeName", "framework/text/A.cpp", "#include\"framework/http/High.h\"", true},
        Spelling{"FrameworkIncludesTheConverter", "framework/http/A.cpp", "#include \"converter/servers/Low.h\"", true},
        Spelling{"FrameworkTopIncludesTheConverter", "framework/A.cpp", "#include <converter/main.h>", true},
        Spelling{"FrameworkRelativeToTheConverter", "framework/text/A.cpp", "#include \"../../converter/main.h\"",
                 true},
        Spelling{"Below", "converter/run/A.cpp", "#  include <converter/servers/Low.h>", false},
        Spelling{"RelativeBelow", "framework/http/A.cpp", "#include \"../text/Low.h\"", false},
        Spelling{"SameFolder", "converter/run/A.cpp", "#include \"High.h\"", false},
        Spelling{"ConverterUsesTheFramework", "converter/servers/A.cpp", "#include \"framework/http/High.h\"", false},
        Spelling{"InAComment", "converter/servers/A.cpp", "// #include \"converter/run/High.h\"", false},
        Spelling{"Outside", "converter/servers/A.cpp", "#include <QtCore/QString>", false}),
    [](const testing::TestParamInfo<Spelling>& info) { return std::string(info.param.name); });

} // namespace
