// The backup piped into the restore with the real gbak of a built kit, on a
// copy of the fixture database. The kit's port is one that nobody listens on,
// so gbak opens the files with its own engine and no server runs; unless a
// test puts a listener there.
#include "framework/system/T_Service.h"
#include "tests/converter/run/BackupFixture.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixtureDatabase.h"
#include "tests/support/HelperProcess.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class RealGbakTest : public BackupTest {
protected:
    TDBConvertor& PrepareKit() {
        const std::string kit = CopyKit("Firebird_3_x64", Root() + "opt/Firebird");
        port_ = FreeTcpPort();
        SetKitPort(kit, port_);
        return Prepare(kit + "/");
    }
    int port_ = 0;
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
    // The missing file does not hide why it is missing (after the line on a
    // lone gbak ended, when the restore was still waiting at a poll).
    EXPECT_NE(c.cMsg.find("Ошибка создания файла базы данных " + Fresh() + "\r\n" + BackupLog() + "\r\n"),
              std::string::npos)
        << c.cMsg;
    EXPECT_TRUE(c.cMsg.ends_with("\r\nОшибка выполнения командного файла  Не создан файл базы данных " + Fresh()))
        << c.cMsg;
}

// The server of the restore takes the connection and never answers (hung);
// the backup's kit is another, whose port nobody listens on. The restore has
// not begun when the answer limit has passed, and the pair is ended with the
// reason; the stall limit only keeps the test from waiting long should that
// not happen.
TEST_F(RealGbakTest, ARestoreThatGetsNoAnswerFromItsServerIsEnded) {
    TDBConvertor& c = PrepareKit();
    CopyFixtureDatabase(Copy());
    TFirebird& list = *rcParam->rFirebirdList;
    TFirebirdItem& server = *list.Items.front();
    auto old = std::make_unique<TFirebirdItem>();
    old->ServiceName = "FirebirdServerOld";
    old->FirebirdVer = server.FirebirdVer;
    old->FirebirdDir = CopyKit("Firebird_3_x64", Root() + "opt/Old") + "/";
    SetKitPort(old->FirebirdDir, FreeTcpPort());
    c.rFBOld = old.get();
    list.Items.insert(list.Items.begin(), std::move(old)); // the restore's server stays the last of its version
    ASSERT_TRUE(T_Service::ServiceInstall(server.ServiceName, "Firebird Server - DefaultInstance", "", "LocalSystem",
                                          "\"" + TestHelperPath() + "\" listen " + std::to_string(port_)));
    struct StopAtEnd {
        std::string name;
        ~StopAtEnd() { T_Service::ServiceStop(name, 0, false, 20); }
    } stopAtEnd{server.ServiceName};
    ASSERT_EQ(T_Service::ServiceStart(server.ServiceName, 10).State, TJclServiceState::ssRunning);
    for (int i = 0; i < 200 && !PortListening(port_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(PortListening(port_));
    c.RestoreAnswerLimit = std::chrono::seconds(2);
    c.BackupStallLimit = std::chrono::seconds(60);

    EXPECT_FALSE(c.MakeBackup());

    EXPECT_EQ(c.cMsg, "Принудительно завершена работа программ gbak.exe, так как восстановление БД " + Fresh() +
                          " не началось за 0 мин.");
    EXPECT_TRUE(Logged("Error: TDBConvertor.MakeBackup: " + c.cMsg));
    EXPECT_FALSE(fs::exists(Fresh()));
}

} // namespace
