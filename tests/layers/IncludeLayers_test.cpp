// The layering check against the real tree, and against small trees that
// spell an include in every way the compiler takes (and some it does not
// take for one).
#include "tests/layers/IncludeLayers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs the check on the project's own tree at DBC_SOURCE_ROOT. Every reported line is joined into
// the failure message, so one run shows each include that breaks a layer, each unlisted folder and
// each include by macro.
TEST(IncludeLayers, NoIncludeOfTheSourcesRunsUpTheLayers) {
    const auto found = layers::Violations(DBC_SOURCE_ROOT);
    std::string all;
    for (const auto& line : found)
        all += line + "\n";
    EXPECT_TRUE(found.empty()) << all;
}

// One case: a single file written into a small tree, and what Violations must find there. runsUp
// means only that something is reported, so cases that cannot be judged and unlisted folders count
// too (ByMacroEvenDownwards, UnlistedConverterFolder). An empty why matches any report, since
// finding the empty string succeeds at position 0.
struct Spelling {
    const char* name;
    const char* file; // the including file, relative to the root
    const char* text; // how the file begins; {root} stands for the root
    bool runsUp;
    const char* why = ""; // in the first thing found
};

// The fixture holds no state; each case builds its whole tree in the test body.
class IncludeSpellings : public testing::TestWithParam<Spelling> {};

TEST_P(IncludeSpellings, AreJudgedByTheFileTheyReach) {
    // Each case builds its tree in its own TempDir, holding only the fixed headers, the fixed
    // extras below and the case's one file.
    testsupport::TempDir root;
    // These targets sit at known ranks. In the framework, text is rank 0 and http rank 7; in the
    // converter, servers is 0 and run is 2. So each High.h lies above its group's Low.h.
    // converter/main.h sits at the converter's top, which has no rank, so only the rule that the
    // framework stays below the converter can fire on it.
    for (const char* header : {"framework/text/Low.h", "framework/http/High.h", "converter/servers/Low.h",
                               "converter/run/High.h", "converter/main.h"}) {
        fs::create_directories(fs::path(root / header).parent_path());
        testsupport::WriteBytes(root / header, "#pragma once\n");
    }
    // Included code that is no source; links from the framework into the converter.
    testsupport::WriteBytes(root / "framework/text/Table.def", "#include \"converter/main.h\"\n");
    // Link.h and the linked folder resolve from framework/text, where ../../ climbs to the root.
    // Violations lists no symbolic link as a source, the directory iterator does not descend into
    // linked folders, and Table.def has no source extension. These three are therefore read or
    // judged only when the case's file includes them, so the kFine cases see nothing from them.
    fs::create_symlink("../../converter/main.h", root / "framework/text/Link.h");
    fs::create_directory_symlink("../../converter/run", root / "framework/text/linked");

    const Spelling& s = GetParam();
    std::string text = s.text;
    // Only the first {root} is replaced. It turns AbsoluteName's operand into an absolute path;
    // joined to the root it stays itself, and is then taken relative to the real root, giving
    // converter/main.h.
    if (const size_t at = text.find("{root}"); at != std::string::npos) text.replace(at, 6, root.path());
    fs::create_directories(fs::path(root / s.file).parent_path());
    testsupport::WriteBytes(root / s.file, text + "\nint x;\n");
    const auto found = layers::Violations(root.path());
    std::string all;
    for (const auto& line : found)
        all += line + "\n";
    // Only whether anything was found is compared with runsUp. On a mismatch the message lists
    // every report, or says that nothing was found.
    EXPECT_EQ(!found.empty(), s.runsUp) << (found.empty() ? std::string("nothing found") : all);
    if (!found.empty()) {
        // Only the first report must contain why. For UnlistedFrameworkFolder that is the folder
        // report, which is pushed before the file's includes are judged.
        EXPECT_NE(found.front().find(s.why), std::string::npos) << all;
    }
}

// Names for runsUp, so each row of the table reads as what the case expects.
constexpr bool kRunsUp = true;
constexpr bool kFine = false;

// Each case is named by its name field, so names must stay unique and use only letters, digits and
// underscores. Worked case RelativeAndMissing quotes ../run/Gone.h from converter/servers. Beside
// the file that is converter/run/Gone.h, which is missing. From the root, ../run/Gone.h is missing
// too and starts with a dot, so the beside path is judged: run, at rank 2, lies above servers at
// 0. DoubleSlashInAngleName relies on no comment being read inside a header name, and on the
// normal form dropping the doubled slash.
INSTANTIATE_TEST_SUITE_P(
    Layers, IncludeSpellings,
    testing::Values(
        Spelling{"Quoted", "converter/servers/A.cpp", "#include \"converter/run/High.h\"", kRunsUp},
        Spelling{"AngleBrackets", "converter/servers/A.cpp", "#include <converter/run/High.h>", kRunsUp},
        Spelling{"Relative", "converter/servers/A.cpp", "#include \"../run/High.h\"", kRunsUp},
        Spelling{"RelativeAndMissing", "converter/servers/A.cpp", "#include \"../run/Gone.h\"", kRunsUp},
        Spelling{"SpaceAfterHash", "converter/servers/A.cpp", "# include \"converter/run/High.h\"", kRunsUp},
        Spelling{"SpacesAndTab", "converter/servers/A.cpp", "  #  include\t<converter/run/High.h>", kRunsUp},
        Spelling{"NoSpaceBeforeName", "framework/text/A.cpp", "#include\"framework/http/High.h\"", kRunsUp},
        Spelling{"FrameworkIncludesTheConverter", "framework/http/A.cpp", "#include \"converter/servers/Low.h\"",
                 kRunsUp},
        Spelling{"FrameworkTopIncludesTheConverter", "framework/A.cpp", "#include <converter/main.h>", kRunsUp},
        Spelling{"FrameworkRelativeToTheConverter", "framework/text/A.cpp", "#include \"../../converter/main.h\"",
                 kRunsUp},
        Spelling{"AbsoluteName", "framework/text/A.cpp", "#include <{root}/converter/main.h>", kRunsUp,
                 "A.cpp:1 includes converter/main.h: the framework"},
        // Comments, line splices and other spellings of the directive.
        Spelling{"CommentInside", "framework/text/A.cpp", "#include /* c */ \"converter/main.h\"", kRunsUp},
        Spelling{"CommentBefore", "framework/text/A.cpp", "/* c */ #include \"converter/main.h\"", kRunsUp},
        Spelling{"CommentAfterHash", "framework/text/A.cpp", "# /**/ include \"converter/main.h\"", kRunsUp},
        Spelling{"CommentOverLinesInside", "framework/text/A.cpp", "#include /* a\n b */ \"converter/main.h\"",
                 kRunsUp},
        Spelling{"SplicedBeforeName", "framework/text/A.cpp", "#include \\\n\"converter/main.h\"", kRunsUp},
        Spelling{"SplicedInsideInclude", "framework/text/A.cpp", "#inc\\\nlude \"converter/main.h\"", kRunsUp},
        Spelling{"SplicedAfterBlanks", "framework/text/A.cpp", "#include \\  \r\n\"converter/main.h\"", kRunsUp},
        Spelling{"LoneCarriageReturns", "framework/text/A.cpp", "int y;\r#include \"converter/main.h\"\r", kRunsUp},
        Spelling{"Digraph", "framework/text/A.cpp", "%:include \"converter/main.h\"", kRunsUp},
        Spelling{"ByteOrderMark", "framework/text/A.cpp", "\xEF\xBB\xBF#include \"converter/main.h\"", kRunsUp,
                 "A.cpp:1 includes converter/main.h"},
        Spelling{"IncludeNext", "framework/text/A.cpp", "#include_next <converter/main.h>", kRunsUp},
        Spelling{"Import", "framework/text/A.cpp", "#import \"converter/main.h\"", kRunsUp},
        Spelling{"DoubleSlashInAngleName", "framework/text/A.cpp", "#include <converter//main.h>", kRunsUp,
                 "the framework lies below"},
        Spelling{"ByMacro", "framework/text/A.cpp", "#define H \"converter/main.h\"\n#include H", kRunsUp,
                 "A.cpp:2 includes H: include by macro cannot be judged"},
        Spelling{"ByMacroEvenDownwards", "converter/run/A.cpp", "#define H <converter/servers/Low.h>\n#include H",
                 kRunsUp, "cannot be judged"},
        // Literals that look like comments, before a real include.
        Spelling{"AfterCommentOpenInAString", "framework/text/A.cpp", "auto s = \"/*\";\n#include \"converter/main.h\"",
                 kRunsUp},
        Spelling{"AfterQuoteInACharacter", "framework/text/A.cpp", "char c = '\"';\n#include \"converter/main.h\"",
                 kRunsUp},
        Spelling{"AfterQuoteInARawString", "framework/text/A.cpp",
                 "auto s = R\"x(\")x\"; auto t = \"/*\";\n#include \"converter/main.h\"", kRunsUp},
        // Where the include leads, not its name.
        Spelling{"LinkedFile", "framework/text/A.cpp", "#include \"framework/text/Link.h\"", kRunsUp,
                 "includes converter/main.h"},
        Spelling{"LinkedFolder", "framework/text/A.cpp", "#include \"linked/High.h\"", kRunsUp,
                 "includes converter/run/High.h"},
        Spelling{"IncludedNoSource", "framework/text/A.cpp", "#include \"Table.def\"", kRunsUp,
                 "Table.def:1 includes converter/main.h"},
        // Folders the layer list does not know.
        Spelling{"UnlistedFrameworkFolder", "framework/newpart/A.cpp", "#include \"framework/http/High.h\"", kRunsUp,
                 "framework/newpart/A.cpp: folder not in the layer list"},
        Spelling{"UnlistedConverterFolder", "converter/newpart/A.h", "int y;", kRunsUp, "not in the layer list"},
        // Allowed, or no include at all.
        Spelling{"Below", "converter/run/A.cpp", "#  include <converter/servers/Low.h>", kFine},
        Spelling{"RelativeBelow", "framework/http/A.cpp", "#include \"../text/Low.h\"", kFine},
        Spelling{"SameFolder", "converter/run/A.cpp", "#include \"High.h\"", kFine},
        Spelling{"ConverterUsesTheFramework", "converter/servers/A.cpp", "#include \"framework/http/High.h\"", kFine},
        Spelling{"InAComment", "converter/servers/A.cpp", "// #include \"converter/run/High.h\"", kFine},
        Spelling{"Outside", "converter/servers/A.cpp", "#include <QtCore/QString>", kFine},
        Spelling{"InABlockComment", "framework/text/A.cpp", "/*\n#include \"converter/main.h\"\n*/", kFine},
        Spelling{"InARawString", "framework/text/A.cpp", "auto s = R\"(\n#include \"converter/main.h\"\n)\";", kFine},
        Spelling{"InARawStringWithDelimiter", "framework/text/A.cpp",
                 "auto s = u8R\"d(\n)\"\n#include \"converter/main.h\"\n)d\";", kFine},
        Spelling{"AfterAContinuedLineComment", "framework/text/A.cpp", "// a comment \\\n#include \"converter/main.h\"",
                 kFine},
        Spelling{"AfterACommentClosedOnTheLine", "framework/text/A.cpp",
                 "int a; /* a\n*/ #include \"converter/main.h\"", kFine},
        Spelling{"InACommentAfterDigitSeparator", "framework/text/A.cpp",
                 "int a = 1'000; /*\n#include \"converter/main.h\"\n*/", kFine},
        Spelling{"InCMakeOfAFolderWithoutSources", "framework/gui_library/CMakeLists.txt",
                 "#include \"converter/main.h\"", kFine},
        Spelling{"InADocument", "framework/text/Notes.md", "#include \"converter/main.h\"", kFine}),
    [](const testing::TestParamInfo<Spelling>& info) { return std::string(info.param.name); });

} // namespace
