// The main window on a real X display, pictured for a person to look at
// (build/screenshots/): the database's server is stopped, and the window
// gives the one true reason why nothing can be run.
#include "framework/controls/VokValue.h"
#include "tests/converter/ui/MainWindowFixture.h"
#include "tests/support/FixtureDatabase.h"
#include "tests/support/InstalledFbService.h"

using namespace testsupport;

TEST_F(MainWindowTest, TheDatabasesServerStoppedGivesOnlyTheTrueReason) {
    InstalledFbService fb("Firebird_3_x64");
    const std::string source = MakeFixtureDatabase(Root() + "data");
    WriteList(Base("sklad", source, "127.0.0.1/" + std::to_string(fb.port()), "WasLast=\"1\""));
    fb.Stop();
    MakeParam().rFirebirdList->IsMsAdmin = true;

    TFormDBConvertor& form = Open();

    EXPECT_FALSE(rcParam->rDBWork->IsConnected());
    EXPECT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), -1);
    EXPECT_FALSE(form.btDoBackupRestory->isEnabled());
    EXPECT_EQ(Status(), vok::WithLineBreaks("Оптимизация БД (B/R) недоступна. \r\nНет подключения к БД \"Исходная\". "
                                            "\r\nНа порту " +
                                            std::to_string(fb.port()) + " не работает сервер Firebird \r\n")
                            .toStdString());
    testsupport::GrabToPng(&form, "main_window_server_stopped_x11");
}
