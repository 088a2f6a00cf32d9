// The backup piped into the restore with the real gbak of a built kit, on a
// copy of the fixture database (gbak opens the files with its own engine, so
// no server runs).
#include "tests/converter/run/BackupFixture.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixtureDatabase.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class RealGbakTest : public BackupTest {
protected:
    TDBConvertor& PrepareKit() { return Prepare(CopyKit("Firebird_3_x64", Root() + "opt/Firebird") + "/"); }
};

TEST_F(RealGbakTest, TheCopyIsRestoredAsTheNewDatabase) {
    TDBConvertor& c = PrepareKit();
    CopyFixtureDatabase(Copy());
    const std::string copyBytes = ReadBytes(Copy());
    ASSERT_TRUE(c.MakeBackup()) << c.cMsg;
    EXPECT_EQ(c.cMsg, "Создан файл бэкапа " + Fresh());
    EXPECT_TRUE(Logged("Info: TDBConvertor.MakeBackup: Создан файл базы данных " + Fresh()));
    EXPECT_TRUE(Logged("Info: TDBConvertor.MakeBackup: Finish"));
    EXPECT_NE(ReadBytes(RestoreLog()).find("finishing, closing, and going home"), std::string::npos);
    EXPECT_EQ(ReadBytes(BackupLog()).find("gbak: ERROR:"), std::string::npos);
    // The new file begins with a database header page of the copy's page size.
    const std::string fresh = ReadBytes(Fresh());
    ASSERT_GT(fresh.size(), 18u);
    EXPECT_EQ(fresh[0], 1);
    EXPECT_EQ(fresh.substr(16, 2), copyBytes.substr(16, 2));
}

TEST_F(RealGbakTest, ACopyThatIsNoDatabaseReportsTheBackupError) {
    TDBConvertor& c = PrepareKit();
    WriteBytes(Copy(), "no database at all");
    EXPECT_FALSE(c.MakeBackup());
    EXPECT_FALSE(fs::exists(Fresh()));
    // Whether the restore was still waiting for its input at a poll (and was
    // then killed as the lone gbak) or had ended on its own, the backup's
    // error is reported.
    EXPECT_TRUE(LoggedText("Ошибка создания файла базы данных " + Fresh() + "\r\n" + BackupLog() +
                           "\r\ngbak: ERROR:I/O error during \"read\" operation for file \"" + Copy() + "\""));
    // The missing file does not hide why it is missing.
    EXPECT_TRUE(c.cMsg.starts_with("Ошибка создания файла базы данных " + Fresh() + "\r\n" + BackupLog() + "\r\n"))
        << c.cMsg;
    EXPECT_TRUE(c.cMsg.ends_with("\r\nОшибка выполнения командного файла  Не создан файл базы данных " + Fresh()))
        << c.cMsg;
}

} // namespace
