/*
 * Tests T_Param, which gathers a program's parameters from the command line, its INI file and
 * registered defaults, checks them and saves them back as an INI. Each test lays out a program in
 * a temporary folder and may write the INI beside the executable. It then builds T_Param from an
 * argument list and registers parameters with AddParam, which takes the values already read. The
 * cases cover precedence and INI parsing, the /I switch, the current directory and version,
 * switches and indexes, unknown and refused arguments, and boolean masks. They also check that a
 * save can add no line that reads as a setting and keeps the old file when it fails.
 */
#include "framework/params/T_Param.h"

#include "tests/framework/system/FileSizeLimit.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::ProgramLayout;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// The fixture saves and restores the working directory, because building a T_Param makes the
// program folder current.
class ParamTest : public LogFixture {
protected:
    void SetUp() override {
        // The directory is saved before the base SetUp runs.
        oldCwd_ = std::filesystem::current_path();
        LogFixture::SetUp();
    }
    void TearDown() override {
        LogFixture::TearDown();
        // The directory is restored only after the base TearDown runs.
        std::filesystem::current_path(oldCwd_);
    }

    // The parameter object of a program installed in a temporary folder, with
    // one registered parameter "AliasBase".
    std::unique_ptr<T_Param> Make(const std::string& iniBytes, std::vector<std::string> args) {
        // An empty text writes no INI, so a file left from an earlier call would still be read.
        if (!iniBytes.empty())
            WriteBytes(layout_.programDir + "dbconvertor.ini", iniBytes);
        // "AliasBase" is registered after construction and takes whatever value the constructor
        // read.
        auto p = std::make_unique<T_Param>(std::move(args), layout_.executable);
        p->AddParam("AliasBase", "Default", "Псевдоним базы");
        return p;
    }

    std::filesystem::path oldCwd_;
};

} // namespace

TEST_F(ParamTest, CommandLineOverIniOverDefault) {
    // The command line beats the INI and the INI beats the default, even when the command line
    // gives an empty value. Names match in any case, a space before '=' makes a different name,
    // the first of two lines wins, trailing spaces are kept and a UTF-8 byte order mark is
    // skipped.
    struct Case {
        const char* ini;
        std::vector<std::string> args;
        const char* value;
    } cases[] = {
        {"", {}, "Default"},
        {"AliasBase=Main\r\n", {}, "Main"},
        {"AliasBase=Main\r\n", {"AliasBase="}, ""},
        {"AliasBase=Main\r\n", {"aliasbase=Cmd"}, "Cmd"},
        {"AliasBase = Main\r\n", {}, "Default"},
        {"aliasbase=Main\r\n", {}, "Main"},
        {"AliasBase=First\r\nAliasBase=Second\r\n", {}, "First"},
        {"AliasBase=\xD0\x91\xD0\xB0\xD0\xB7\xD0\xB0 1 \n", {}, "База 1 "},
        {"\xEF\xBB\xBF" "AliasBase=Склад\r\n", {}, "Склад"},
    };
    for (const auto& c : cases) {
        // Each case removes the file first, because Make writes nothing for an empty text.
        std::filesystem::remove(layout_.programDir + "dbconvertor.ini");
        auto p = Make(c.ini, c.args);
        // The lookup name is also matched without regard to case.
        EXPECT_EQ(p->ValueByName("ALIASBASE"), c.value) << c.ini;
    }
}

TEST_F(ParamTest, Utf16IniIsReadByItsByteOrderMark) {
    // The 12 bytes are the UTF-16LE mark and then one line of two-byte units ending in CR LF.
    auto p = Make(std::string("\xFF\xFE" "A\0=\0\x16\x04\r\0\n\0", 12), {});
    // Although it is registered after construction, "A" still takes its INI value.
    p->AddParam("A", "", "");
    EXPECT_EQ(p->ValueByName("A"), "Ж");
}

TEST_F(ParamTest, IniFileNamedByTheIArgument) {
    WriteBytes(layout_.programDir + "x.ini", "AliasBase=FromX\r\n");
    // Spaces around the file name are trimmed, and the relative name is found in the program
    // folder, which is current; its value wins over dbconvertor.ini.
    auto p = Make("AliasBase=Main\r\n", {"/i= x.ini "});
    EXPECT_EQ(p->cFileIni(), "x.ini");
    EXPECT_EQ(p->ValueByName("AliasBase"), "FromX");

    const std::string other = root_ / "cfg.ini";
    WriteBytes(other, "AliasBase=FromCfg\r\n");
    // An uppercase /I with an absolute path is taken as well.
    auto q = Make("", {"/I=" + other});
    EXPECT_EQ(q->cFileIni(), other);
    EXPECT_EQ(q->ValueByName("AliasBase"), "FromCfg");
}

TEST_F(ParamTest, ProgramFolderBecomesTheCurrentDirectory) {
    auto p = Make("", {});
    // The folder path ends in a slash, so one is added to current_path before comparing.
    EXPECT_EQ(std::filesystem::current_path().string() + "/", layout_.programDir);
    EXPECT_EQ(p->cPathAppl(), layout_.programDir);
    EXPECT_EQ(p->cAppl(), "dbconvertor");
    // The INI is named after the executable with ".ini" added.
    EXPECT_EQ(p->cFileIni(), layout_.executable + ".ini");
    // Without a version record the program names the version it was built as.
    EXPECT_TRUE(p->cApplicationVersion().starts_with(std::string(DBC_PROJECT_VERSION) + " от "))
        << p->cApplicationVersion();
    // A ".version" file beside the executable replaces the built version, and " от " follows the
    // version either way.
    testsupport::WriteBytes(layout_.executable + ".version", "1.2.3.4\n");
    EXPECT_TRUE(Make("", {})->cApplicationVersion().starts_with("1.2.3.4 от "));
}

TEST_F(ParamTest, SwitchesAndIndexes) {
    // "/run" is a switch, and "x=1" names no registered parameter.
    auto p = Make("", {"/run", "x=1"});
    EXPECT_TRUE(p->ParamExists("/RUN"));
    // With a value attached, "/RUN=1" is not the switch.
    EXPECT_FALSE(Make("", {"/RUN=1"})->ParamExists("/RUN"));
    // An index out of range reads as empty.
    EXPECT_EQ(p->ValueByIndex(-1), "");
    EXPECT_EQ(p->ValueByIndex(p->Count()), "");
    // Setting past the end adds nothing, so the count stays 1.
    p->SetValueByIndex(p->Count(), "x");
    EXPECT_EQ(p->Count(), 1);
    EXPECT_EQ(p->IndexByName("nothing"), -1);
    // After FreeLists the switch is still found and AliasBase still reads its default.
    p->FreeLists();
    EXPECT_TRUE(p->ParamExists("/Run"));
    EXPECT_EQ(p->ValueByName("AliasBase"), "Default");
}

// The arguments no parameter and no switch of the program takes: a mistyped
// name would otherwise change nothing without a word.
TEST_F(ParamTest, UnknownArgumentsAreThoseNoParameterOrSwitchTakes) {
    // A known switch, a registered name with '=' in any case, and /I= are known, and empty
    // arguments are not reported. A value on the switch, a name without a slash, a longer name, a
    // bare '=', a space before '=' and /I without '=' are all reported as unknown.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> unknown;
    } cases[] = {
        {{"/run", "aliasbase=Склад", "/I=x.ini", "AliasBase="}, {}},
        {{"/RUN", "Alias=Склад"}, {"Alias=Склад"}},
        {{"/RUN=1", "RUN", "/RUNN", "Склад", ""}, {"/RUN=1", "RUN", "/RUNN", "Склад"}},
        {{"=Склад", "AliasBase =Склад", "/i"}, {"=Склад", "AliasBase =Склад", "/i"}},
    };
    for (const auto& c : cases) {
        auto p = Make("", c.args);
        EXPECT_EQ(p->UnknownArguments({"/RUN"}), c.unknown) << testing::PrintToString(c.args);
        p->FreeLists(); // the process's arguments are kept
        EXPECT_EQ(p->UnknownArguments({"/RUN"}), c.unknown) << testing::PrintToString(c.args);
    }
}

// A value its check refuses is named with where it came from, as it stands
// now, and never written into the INI file: a later start would read it back.
TEST_F(ParamTest, RefusedValuesAreNamedWithTheirOriginAndWrittenEmpty) {
    // The check returns an empty string to accept a value, or the reason for refusing it.
    const T_Param::ValueCheck digits = [](const std::string& v) {
        return v.find_first_not_of("0123456789") == std::string::npos ? std::string() : std::string("не число");
    };
    // A's INI "x" fails and B's "1" passes. C's INI "y" gives way to "2" from the command line, D
    // gets "z" from the command line, E's default "e" fails, and F has no check.
    auto p = Make("A=x\r\nB=1\r\nC=y\r\n", {"C=2", "D=z"});
    p->AddParam("A", "", "", digits);
    p->AddParam("B", "", "", digits);
    p->AddParam("C", "", "", digits);
    p->AddParam("D", "", "", digits);
    p->AddParam("E", "e", "", digits);
    p->AddParam("F", "f", "");
    // Index 0 is AliasBase with its default, and index 99, past the end, reads as Default.
    EXPECT_EQ(p->OriginByIndex(0), ParamOrigin::Default);
    EXPECT_EQ(p->OriginByIndex(1), ParamOrigin::IniFile);
    EXPECT_EQ(p->OriginByIndex(3), ParamOrigin::CommandLine);
    EXPECT_EQ(p->OriginByIndex(6), ParamOrigin::Default);
    EXPECT_EQ(p->OriginByIndex(99), ParamOrigin::Default);
    EXPECT_EQ(p->OriginText(ParamOrigin::IniFile), "в файле " + layout_.executable + ".ini");
    EXPECT_EQ(p->OriginText(ParamOrigin::CommandLine), "в командной строке");

    // Refused values come in registration order: A, D, E.
    const auto refused = p->RefusedValues();
    ASSERT_EQ(refused.size(), 3u);
    const std::pair<const char*, ParamOrigin> expected[] = {
        {"A", ParamOrigin::IniFile}, {"D", ParamOrigin::CommandLine}, {"E", ParamOrigin::Default}};
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(refused[i].cName, expected[i].first);
        EXPECT_EQ(refused[i].origin, expected[i].second) << refused[i].cName;
        EXPECT_EQ(refused[i].cWhy, "не число") << refused[i].cName;
    }
    EXPECT_EQ(refused[1].cVal, "z");
    // Setting a value that passes takes D off the refused list.
    p->SetValueByIndex(p->IndexByName("D"), "4");
    EXPECT_EQ(p->RefusedValues().size(), 2u);

    const std::string file = root_ / "out.ini";
    // The refused A and E are written empty, and F, having no check, keeps "f". Each refused value
    // logs a warning with its reason and its old value.
    p->SaveToFile(file);
    EXPECT_EQ(ReadBytes(file), "//Псевдоним базы\r\nAliasBase=Default\r\nA=\r\nB=1\r\nC=2\r\nD=4\r\nE=\r\nF=f\r\n");
    const auto logged = testsupport::ReadLogMessages(DayFile());
    const std::string line = "Warning: T_Param.SaveToFile: Значение параметра A не записано в файл " + file + ": не число: x";
    EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << line;
}

TEST(ParamStrToBoolean, Table) {
    struct Case {
        const char* value;
        const char* mask;
        bool result;
    } cases[] = {
        {"true", "", true}, {"", "", false},      {"1", "YES;1", false}, {"yes", "ДА;YES", false},
        {"да", "ДА;YES", true}, {" true", "", false}, {"Yes", "yes", true},
    };
    // With an empty mask, "true" gives true and an empty value gives false. Otherwise the value is
    // compared, in any case, with only the mask's text before the first ';', so "1" and "yes" as
    // second entries give false. Spaces are not trimmed.
    for (const auto& c : cases)
        EXPECT_EQ(T_Param::StrToBoolean(c.value, c.mask), c.result) << c.value << " / " << c.mask;
}

TEST_F(ParamTest, SaveWritesDescriptionsAndValuesWithCrLf) {
    auto p = Make("", {});
    // A parameter with no description gets no comment line before it.
    p->AddParam("timeout", "", "");
    p->AddParam("FirebirdNum", "3", "Версия Firebird");
    p->SetValueByIndex(0, "Склад");
    const std::string file = root_ / "out.ini";
    p->SaveToFile(file);
    // Parameters are saved in registration order, each description as a "//" line before its
    // parameter, and every line ends in CR LF.
    EXPECT_EQ(ReadBytes(file), "//Псевдоним базы\r\nAliasBase=Склад\r\ntimeout=\r\n//Версия Firebird\r\nFirebirdNum=3\r\n");

    // The Windows rendering: the same lines in code page 1251.
    p->SaveToFile(file, text::CodePage::Cp1251);
    const std::string bytes = ReadBytes(file);
    // Code page 1251 takes one byte for each Cyrillic letter, so eight bytes are the two slashes
    // and six letters.
    EXPECT_EQ(bytes.substr(0, 8), "//\xCF\xF1\xE5\xE2\xE4\xEE");
    EXPECT_TRUE(text::Decode(bytes, text::CodePage::Cp1251).starts_with("//Псевдоним базы\r\nAliasBase=Склад\r\n"));
}

// The reader takes a parameter from the first line of its name: no text may
// make a line of the file that reads as a setting. A value that would not
// stay on its line is written empty and logged, a description's lines each
// become a comment (backslashes and tabs stay, the file being read as
// before), a name that cannot begin a line is left out and logged.
TEST_F(ParamTest, NoTextAddsALineThatReadsAsASetting) {
    auto p = Make("", {});
    // The CR LF in AliasBase's value would otherwise start a FirebirdNum line.
    p->SetValueByIndex(0, "Склад\r\nFirebirdNum=4");
    const std::pair<const char*, std::string> breaks[] = {
        {"Lf", "a\nFirebirdNum=4"},
        {"Cr", "a\rFirebirdNum=4"},
        {"Nel", "a\xC2\x85" "FirebirdNum=4"},
        {"Ls", "a\xE2\x80\xA8" "FirebirdNum=4"},
        {"Vt", "a\x0B" "FirebirdNum=4"},
    };
    // Each value breaks its line with a different spelling, and every one of them is written
    // empty.
    for (const auto& [name, value] : breaks)
        p->AddParam(name, value, "");
    p->AddParam("Path", "C:\\Tovan\\База 1.fdb\t", "Путь\r\nFirebirdNum=5\nи дальше\xE2\x80\xA8" "FirebirdNum=6");
    // A name with a break or an '=' cannot begin a line, so these two names are left out.
    p->AddParam("Bad\r\nFirebirdNum", "7", "Имя с переводом строки");
    p->AddParam("Eq=FirebirdNum", "8", "");
    // This is the only real FirebirdNum and it is empty, so reading back "" shows that no injected
    // line was taken.
    p->AddParam("FirebirdNum", "", "Версия");
    const std::string file = root_ / "out.ini";
    p->SaveToFile(file);
    EXPECT_EQ(ReadBytes(file), "//Псевдоним базы\r\nAliasBase=\r\nLf=\r\nCr=\r\nNel=\r\nLs=\r\nVt=\r\n"
                               "//Путь\r\n//FirebirdNum=5\r\n//и дальше\\u2028FirebirdNum=6\r\n"
                               "Path=C:\\Tovan\\База 1.fdb\t\r\n//Версия\r\nFirebirdNum=\r\n");

    // The saved file is read back through /i=.
    auto again = std::make_unique<T_Param>(std::vector<std::string>{"/i=" + file}, layout_.executable);
    again->AddParam("FirebirdNum", "", "");
    again->AddParam("Path", "", "");
    EXPECT_EQ(again->ValueByName("FirebirdNum"), "");
    EXPECT_EQ(again->ValueByName("Path"), "C:\\Tovan\\База 1.fdb\t");

    const auto logged = testsupport::ReadLogMessages(DayFile());
    const std::string head = "Warning: T_Param.SaveToFile: ";
    // Each warning carries the rejected text with its breaks escaped.
    for (const std::string& expected :
         {head + "Значение параметра AliasBase не записано в файл " + file +
              ": в нем есть перевод строки или другой управляющий символ: Склад\\r\\nFirebirdNum=4",
          head + "Значение параметра Ls не записано в файл " + file +
              ": в нем есть перевод строки или другой управляющий символ: a\\u2028FirebirdNum=4",
          head + "Параметр Bad\\r\\nFirebirdNum не записан в файл " + file +
              ": имя параметра не может быть началом строки файла",
          head + "Параметр Eq=FirebirdNum не записан в файл " + file +
              ": имя параметра не может быть началом строки файла"})
        EXPECT_NE(std::find(logged.begin(), logged.end(), expected), logged.end()) << expected;
}

TEST_F(ParamTest, UnwritableIniRaises) {
    auto p = Make("", {});
    // A missing folder makes the save throw std::system_error.
    EXPECT_THROW(p->SaveToFile(root_ / "no/such/dir/x.ini"), std::system_error);
}

// A save that fails while writing (here: past the file size limit) keeps the
// settings that were there.
TEST_F(ParamTest, AFailedSaveKeepsTheOldIni) {
    auto p = Make("", {});
    // The value is 200000 bytes, twice the size limit set below.
    p->SetValueByIndex(0, std::string(200000, 'x'));
    const std::string file = root_ / "kept.ini";
    WriteBytes(file, "AliasBase=Old\r\n");

    {
        // The limit ends with the block, before the file is read back.
        const FileSizeLimit limit(100000);
        EXPECT_THROW(p->SaveToFile(file), std::system_error);
    }
    EXPECT_EQ(ReadBytes(file), "AliasBase=Old\r\n");
    // Exactly two entries remain, so the save left no other file beside the INI.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.path()), {}), 2); // the layout and the INI
}
