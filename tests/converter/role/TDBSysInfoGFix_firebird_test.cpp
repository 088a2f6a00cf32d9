// gfix's validation and mend of copies of the fixture database through the
// role's server: judged by all its output and its exit status, with the
// administrator's password in its environment only.
#include "framework/system/T_Cmd.h"
#include "framework/system/T_File.h"
#include "tests/converter/role/RoleFirebirdFixture.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FileBytes.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Overwrites 20 pages of 8 KiB from page 250 on (data and index pages of the
// fixture) with the byte.
void CorruptPages(const std::string& file, char byte) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(250 * 8192);
    const std::string garbage(20 * 8192, byte);
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    ASSERT_TRUE(f.good());
}

class GFixTest : public RoleFirebirdTest {
protected:
    std::string Copy(const std::string& name) {
        const std::string file = fs::path(db_).parent_path().string() + "/" + name;
        CopyFixtureDatabase(file);
        return file;
    }
    std::string Folder() const { return fs::path(db_).parent_path().string() + "/"; }
};

TEST_F(GFixTest, ACleanCopyPassesValidationAndMend) {
    const std::string file = Copy("Склад 1_clone.fdb");
    const auto role = Role(file, "3", "Копия");
    ASSERT_TRUE(role->Connect()); // its own connection is closed before gfix runs
    role->Firebird = list_->FindByFBNum(3);
    WriteBytes(Folder() + "gfix_v.log", "left from an earlier run\n");

    EXPECT_TRUE(role->GFixValidate()) << role->Msg();
    EXPECT_EQ(role->Msg(), "");
    EXPECT_FALSE(role->IsConnected());
    EXPECT_EQ(ReadBytes(Folder() + "gfix_v.log"), "");
    EXPECT_TRUE(role->GFixMend()) << role->Msg();
    EXPECT_TRUE(fs::exists(Folder() + "gfix_m.log"));

    // The command files and the log show the call, never the password.
    const std::string gfix = fb_->kitDir() + "/gfix";
    const std::string shown = "ISC_USER=*** ISC_PASSWORD=*** '" + gfix + "' '-v' '-full' '" + file + "' >'" +
                              Folder() + "gfix_v.log' 2>&1";
    const auto log = Log();
    EXPECT_TRUE(HasLine(log, "Info: TDBSysInfo.GFixValidate: Выполняется командный файл ")) << log.back();
    EXPECT_TRUE(HasLine(log, shown));
    EXPECT_TRUE(HasLine(log, "Info: TDBSysInfo.GFixMend: Выполняется командный файл "));
    EXPECT_FALSE(AnyLineHas(log, FbPassword()));
    for (const char* name : {"tmp_gfix_v", "tmp_gfix_m"}) {
        const std::string text = ReadBytes(layout_.programDir + "Temp/" + name + T_Cmd::kFileExt);
        EXPECT_NE(text.find("'" + gfix + "'"), std::string::npos) << text;
        EXPECT_EQ(text.find(FbPassword()), std::string::npos) << text;
    }
}

struct Failure {
    const char* what;
    char byte;          // the pages' new content; 0: no file at all
    const char* report; // a part of what gfix says
    bool logsStatus;    // gfix ends with a non-zero status
};

TEST_F(GFixTest, FindingsOnEitherStreamOrAFailedRunFail) {
    const Failure cases[] = {
        // Firebird 3 reports this damage on standard output and ends with 0.
        {"patterned pages", 'Z', "Summary of validation errors", false},
        {"pages that look encrypted", '\xFF', "page appears encrypted", true},
        {"no file", 0, "I/O error during \"open\" operation for file", true},
    };
    int n = 0;
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Folder() + "broken " + std::to_string(++n) + ".fdb";
        if (c.byte != 0) {
            CopyFixtureDatabase(file);
            CorruptPages(file, c.byte);
        }
        const auto role = Role(file, "3", "Копия");
        role->Firebird = list_->FindByFBNum(3);
        EXPECT_FALSE(role->GFixValidate());
        EXPECT_NE(role->Msg().find(c.report), std::string::npos) << role->Msg();
        EXPECT_EQ(role->Msg(), T_File::ReadText(Folder() + "gfix_v.log"));
        EXPECT_EQ(AnyLineHas(Log(), "Error: TDBSysInfo.GFixValidate: gfix завершился с кодом "), c.logsStatus);
    }
}

TEST_F(GFixTest, PageBuffersFromTheHeader) {
    const std::string file = Copy("buffers.fdb");
    std::string output;
    ASSERT_EQ(RunProgram(fb_->programDir() + "/gfix", {"-buffers", "1024", file}, {"ISC_USER=SYSDBA"}, "", output), 0)
        << output;
    const auto role = Role(file, "3", "Копия");
    role->Firebird = list_->FindByFBNum(3);
    EXPECT_EQ(role->GetPageBuffers(), 1024);
    EXPECT_FALSE(fs::exists(layout_.programDir + "tmp_gstat" + T_Cmd::kFileExt));
    EXPECT_FALSE(fs::exists(layout_.programDir + "tmp_gstat.log"));
}

} // namespace
