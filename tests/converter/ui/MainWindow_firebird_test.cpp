// The main window over a private Firebird 3 server run as a service of a
// temporary machine, on a copy of the fixture database: what it shows of the
// source, the choice of the target version, and a run followed to its end.
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebirdClient.h"
#include "converter/ui/TFormFirebird.h"
#include "framework/controls/TLoadingFrame.h"
#include "framework/controls/VokValue.h"
#include "tests/converter/ui/MainWindowFixture.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixtureDatabase.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/InstalledFbService.h"
#include "tests/support/KitDownloadServer.h"

#include <QTimer>
#include <filesystem>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class MainWindowOnAServer : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Whatever a run fetches comes from the loopback server of the built kits.
        kits_ = std::make_unique<KitDownloadServer>(root_.path());
        fb_ = std::make_unique<InstalledFbService>("Firebird_3_x64");
        CopyKit("firebird_3_client", Root() + "Tovan/Firebird");
        source_ = MakeFixtureDatabase(Root() + "data");
        fs::create_directories(fbkit::SystemFolder());
        WriteList(Base("sklad", source_, "127.0.0.1/" + std::to_string(fb_->port()), "WasLast=\"1\""));
        TParam& p = MakeParam();
        p.rFirebirdList->IsMsAdmin = true;
        p.rFirebirdList->InstallFirstPort = std::to_string(FreeTcpPort());
        for (const auto& item : p.rFirebirdList->Items)
            item->Pause = [](std::chrono::milliseconds) {};
        p.rDBWork->Pause = [](std::chrono::milliseconds) {};
    }
    void TearDown() override {
        form_.reset();
        param_.reset();
        fb_.reset();
        kits_.reset();
        MainWindowTest::TearDown();
    }

    // The source's engine version and character set as the window shows them.
    std::string Shown() const {
        return form_->EditDBWorkFBVer->text().toStdString() + "|" + form_->EditDBWorkCharSet->text().toStdString();
    }

    std::unique_ptr<KitDownloadServer> kits_;
    std::unique_ptr<InstalledFbService> fb_;
    std::string source_;
};

} // namespace

TEST_F(MainWindowOnAServer, ShowsTheSourceAndKeepsTheTargetAtOrAboveItsVersion) {
    TFormDBConvertor& form = Open();
    TParam& p = *rcParam;
    ASSERT_TRUE(p.rDBWork->IsConnected()) << Memo();
    EXPECT_TRUE(form.EditDBWorkFBVer->text().startsWith("3.0.")) << form.EditDBWorkFBVer->text().toStdString();
    EXPECT_EQ(form.EditDBWorkCharSet->text(), "WIN1251");
    EXPECT_EQ(form.EditDBWorkFileSize->text(), QString::number(fs::file_size(source_) / 1048576) + " M");
    EXPECT_EQ(form.EditDBWorkDriveFreeSpace->text(), QString::number(p.rDBWork->DriveFreeSpace / 1048576) + " M");
    EXPECT_GT(p.rDBWork->DriveFreeSpace, 0);
    EXPECT_EQ(form.LabelDBWorkStatus->text().toStdString(),
              vok::WithLineBreaks(p.rDBWork->StatusToStr()).toStdString());
    EXPECT_EQ(form.EditDBWorkPort->text().toStdString(), std::to_string(fb_->port()));

    // The source's own version is chosen: an optimisation, available.
    EXPECT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), 1);
    EXPECT_EQ(p.rDBFix->FBVerNum, "3");
    EXPECT_TRUE(form.btDoBackupRestory->isEnabled()) << Status();
    EXPECT_EQ(form.btDoBackupRestory->text(), "Оптимизация БД (B/R)");
    EXPECT_EQ(Status(), "Доступна \"Оптимизация БД (B/R)\"");
    GrabToPng(&form, "main_window");

    // Below the source's version is not offered: the choice moves back.
    VersionButton(0)->click();
    EXPECT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), 1);
    EXPECT_EQ(p.rDBFix->FBVerNum, "3");

    // Firebird 4: a conversion; answered No, nothing happens.
    VersionButton(2)->click();
    EXPECT_EQ(p.rDBFix->FBVerNum, "4");
    EXPECT_EQ(form.btDoBackupRestory->text(), "Конвертация БД");
    form.btDoBackupRestory->click();
    VersionButton(1)->click();
    form.btDoBackupRestory->click();
    EXPECT_EQ(questions_,
              (std::vector<std::string>{
                  "Внимание: Выполнить конвертацию БД для работы под Firebird 4 ?\nОперация может занимать много "
                  "времени - в некоторых случаях больше часа. ",
                  "Внимание: Выполнить оптимизацию БД ?\nОперация может занимать много времени - в некоторых "
                  "случаях больше часа. "}));
    EXPECT_EQ(form.rDBConvertor->iStatus_id, TDBConvertor::kCreated);
    EXPECT_FALSE(form.rDBConvertor->IsWorkerRunning());
    EXPECT_TRUE(fs::exists(source_));
    EXPECT_TRUE(form.btDoBackupRestory->isEnabled());
}

// The window follows a run through its callback: busy while the steps go on
// (the loading frame over it, nothing to change, closing refused), and at the
// end the step lines, the end message and the summary in the log, the run
// button off for good.
// "FirebirdNum" names the target of an unattended run; the window starts
// from the source's version all the same and lets the user choose.
TEST_F(MainWindowOnAServer, StartsFromTheSourcesVersionWhateverFirebirdNumSays) {
    param_.reset();
    TParam& p = MakeParam({"FirebirdNum=4"});
    p.rFirebirdList->IsMsAdmin = true;
    ASSERT_EQ(p.rDBFix->FBVerNum, "4");
    TFormDBConvertor& form = Open();
    EXPECT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), 1);
    EXPECT_EQ(p.rDBFix->FBVerNum, "3");
    EXPECT_EQ(form.btDoBackupRestory->text(), "Оптимизация БД (B/R)");
}

// The product's client library fetched while the window loads the source:
// the window's messages are served meanwhile; it is not frozen for the transfer.
TEST_F(MainWindowOnAServer, TheWindowIsServedWhileTheClientLibraryComes) {
    fs::remove_all(Root() + "Tovan/Firebird/firebird_3_client");
    kits_->http().Script(std::string(KitDownloadServer::kPrefix) + "firebird_3_client.zip",
                         HttpScript().Body(ReadBytes(FbKitsDir() + "/firebird_3_client.zip")).StallMs(2000));
    bool servedDuringFetch = false;
    QTimer::singleShot(300, [&] { servedDuringFetch = !fs::exists(TFirebirdClient::ClientFile(3)); });
    Open();
    EXPECT_TRUE(servedDuringFetch);
    EXPECT_EQ(kits_->Hits("firebird_3_client.zip"), 1);
    EXPECT_TRUE(rcParam->rDBWork->IsConnected()) << Memo();
}

TEST_F(MainWindowOnAServer, FollowsARunToItsEnd) {
    TFormDBConvertor& form = Open();
    ASSERT_TRUE(form.btDoBackupRestory->isEnabled()) << Status();
    answer_ = QMessageBox::Yes;
    form.btDoBackupRestory->click();
    ASSERT_EQ(questions_.size(), 1u);

    bool sawFrame = false;
    bool closeRefused = false;
    bool inputsOff = false;
    std::string busyStatus;
    ASSERT_TRUE(ServeUntil([&] { return !form.rDBConvertor->IsWorkerRunning(); },
                           [&] {
                               if (sawFrame || form.findChild<TLoadingFrame*>() == nullptr)
                                   return;
                               sawFrame = true;
                               busyStatus = Status();
                               inputsOff = form.EditDBWorkFile->isReadOnly() && !form.EditDBWorkPort->isEnabled() &&
                                           !form.rgDBBackupFBVerNum->isEnabled() &&
                                           !form.btDoBackupRestory->isEnabled() &&
                                           !form.actFormFirebird->isEnabled() && !form.ActDBReopen->isEnabled();
                               form.close();
                               closeRefused = form.isVisible();
                           }));
    EXPECT_TRUE(sawFrame);
    EXPECT_EQ(busyStatus, "Идет выполнение операции ...");
    EXPECT_TRUE(inputsOff);
    EXPECT_TRUE(closeRefused);

    TDBConvertor& c = *form.rDBConvertor;
    const std::string op = c.cOperName();
    const bool finished = c.iStatus_id == TDBConvertor::kFinished;
    EXPECT_EQ(Status(), op + (finished ? " успешно завершена" : " завершена с ошибкой"));
    EXPECT_FALSE(form.btDoBackupRestory->isEnabled());
    const std::string memo = Memo();
    for (const std::string& line : {std::string("1. Проверка версии и установка Firebird"),
                                    std::string("7. Восстановление БД \"Исходная\""),
                                    op + (c.lError ? " завершена с ошибкой" : " успешно завершена")})
        EXPECT_NE(memo.find(line), std::string::npos) << line << "\n" << memo;

    // One run per start: reloading does not make another possible.
    form.itDBReopen->trigger();
    EXPECT_FALSE(form.btDoBackupRestory->isEnabled());
    EXPECT_TRUE(form.ActFormClose->isEnabled());
    form.close();
    EXPECT_FALSE(form.isVisible());
}

// The Firebird window may read the service list again, which frees the items
// the roles point at: afterwards the source is loaded anew and points at a
// server of the list as it is now.
TEST_F(MainWindowOnAServer, TheFirebirdSettingsLeaveTheSourceOnALiveServer) {
    TFormDBConvertor& form = Open();
    TParam& p = *rcParam;
    ASSERT_NE(p.rDBWork->Firebird, nullptr);
    int opened = 0;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        if (qobject_cast<TFormFirebird*>(&dialog) != nullptr) {
            ++opened;
            EXPECT_EQ(p.rDBWork->Firebird, nullptr);
            p.rFirebirdList->LoadFirebirdServices(); // as its refresh does
        }
        return static_cast<int>(QDialog::Rejected);
    });
    const size_t loads = Loads();
    form.itFormFirebird->trigger();
    ModalHooks::SetDialogRunner({});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Loads(), loads + 1);
    ASSERT_NE(p.rDBWork->Firebird, nullptr);
    EXPECT_EQ(p.rDBWork->Firebird, p.rFirebirdList->FindByFBNum(3));
    EXPECT_TRUE(p.rDBWork->IsConnected());
    EXPECT_TRUE(form.btDoBackupRestory->isEnabled()) << Status();
}

// Enter in a field or on a version choice presses no button: no question is
// asked, nothing runs, the window stays. Only a button that has the focus
// answers Enter itself.
TEST_F(MainWindowOnAServer, EnterInAFieldStartsNothing) {
    TFormDBConvertor& form = Open();
    ASSERT_TRUE(form.btDoBackupRestory->isEnabled()) << Status();
    std::vector<std::string> pressed;
    for (TvokButton* button : form.findChildren<TvokButton*>())
        QObject::connect(button, &QAbstractButton::clicked, [&pressed, button] {
            pressed.push_back(button->text().toStdString());
        });
    const std::pair<const char*, QWidget*> fields[] = {{"file", form.EditDBWorkFile},
                                                       {"port", form.EditDBWorkPort},
                                                       {"Firebird 3", VersionButton(1)},
                                                       {"Firebird 4", VersionButton(2)}};
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        field->setFocus();
        PressKey(field, Qt::Key_Return);
        PressKey(field, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(pressed, std::vector<std::string>{});
        EXPECT_TRUE(questions_.empty());
        EXPECT_TRUE(form.isVisible());
    }
    EXPECT_EQ(form.rDBConvertor->iStatus_id, TDBConvertor::kCreated);

    form.btDoBackupRestory->setFocus();
    PressKey(form.btDoBackupRestory, Qt::Key_Return); // answered No
    EXPECT_EQ(pressed, std::vector<std::string>{"Оптимизация БД (B/R)"});
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(form.rDBConvertor->iStatus_id, TDBConvertor::kCreated);
}

// A source that is not connected shows no engine version and no character
// set: neither a file that is not there nor a port nothing serves keeps those
// of the database shown before.
TEST_F(MainWindowOnAServer, ASourceOutOfReachShowsNoVersionAndCharacterSet) {
    TFormDBConvertor& form = Open();
    ASSERT_TRUE(rcParam->rDBWork->IsConnected()) << Memo();
    const std::string connected = Shown();
    EXPECT_TRUE(connected.starts_with("3.0.") && connected.ends_with("|WIN1251")) << connected;

    form.EditDBWorkFile->selectAll();
    TypeText(form.EditDBWorkFile, QString::fromStdString(Root() + "data/нет такой.fdb"));
    PressKey(form.EditDBWorkFile, Qt::Key_Return);
    EXPECT_FALSE(rcParam->rDBWork->IsConnected());
    EXPECT_EQ(Shown(), "|");
    EXPECT_EQ(rcParam->rDBWork->FBVer, "");
    EXPECT_EQ(rcParam->rDBWork->CharSet, "");

    form.EditDBWorkFile->selectAll();
    TypeText(form.EditDBWorkFile, QString::fromStdString(source_));
    PressKey(form.EditDBWorkFile, Qt::Key_Return);
    ASSERT_TRUE(rcParam->rDBWork->IsConnected()) << Memo();
    EXPECT_EQ(Shown(), connected);

    // A port no service of the machine serves: the reconnection fails.
    ASSERT_NE(fb_->port(), 1111);
    form.EditDBWorkPort->selectAll();
    TypeText(form.EditDBWorkPort, "1111");
    EXPECT_FALSE(rcParam->rDBWork->IsConnected()) << Memo();
    EXPECT_EQ(Shown(), "|");
    EXPECT_EQ(rcParam->rDBWork->FBVer, "");
}

// The window shows an engine version and a character set only for a source
// it is connected to, whatever the role still holds: a file moved away under
// the open window shows none when the window is drawn again (another version
// chosen), before any reload has made the role forget them.
TEST_F(MainWindowOnAServer, ASourceMovedAwayUnderTheWindowShowsNoVersionAndCharacterSet) {
    TFormDBConvertor& form = Open();
    ASSERT_TRUE(rcParam->rDBWork->IsConnected()) << Memo();
    const size_t loads = Loads();
    fs::rename(source_, source_ + ".away");

    VersionButton(2)->click();
    EXPECT_EQ(Loads(), loads);
    EXPECT_FALSE(rcParam->rDBWork->IsConnected());
    ASSERT_NE(rcParam->rDBWork->FBVer, ""); // not reloaded: the role's rule has no part in it
    EXPECT_EQ(Shown(), "|");
    EXPECT_EQ(form.LabelDBWorkStatus->text().toStdString(), "Нет файла базы данных");
    fs::rename(source_ + ".away", source_);
}

// Why the source does not connect is shown in the window's status in the
// program's words (the client library's own are for the log): a server
// stopped while the window was open, a file of an older Firebird than the
// server on its port, and a Firebird server on that port that is no service
// of this machine.
class MainWindowSourceNotConnected : public MainWindowOnAServer {
protected:
    void ExpectReason(const std::string& reason) {
        const std::string status = Status();
        EXPECT_NE(status.find("Нет подключения к БД \"Исходная\". \n" + reason + " \n"), std::string::npos) << status;
        EXPECT_NE(Memo().find(reason), std::string::npos) << Memo();
        for (const std::string& shown : {status, Memo()})
            for (const char* english : {"Unable", "network", "unsupported", "on-disk", "found"})
                EXPECT_EQ(shown.find(english), std::string::npos) << english << "\n" << shown;
        EXPECT_FALSE(form_->btDoBackupRestory->isEnabled());
    }
};

TEST_F(MainWindowSourceNotConnected, AServerStoppedWhileTheWindowIsOpen) {
    TFormDBConvertor& form = Open();
    ASSERT_TRUE(rcParam->rDBWork->IsConnected()) << Memo();
    fb_->Stop();
    form.itDBReopen->trigger();
    ExpectReason("На порту " + std::to_string(fb_->port()) +
                 " не работает сервер Firebird: служба Firebird Server - V3vok не запущена");
}

TEST_F(MainWindowSourceNotConnected, AFileOfAnOlderFirebird) {
    // The header's structure version says 11 (Firebird 2.x): the server refuses the file.
    std::string bytes = ReadBytes(source_);
    bytes[18] = 11;
    bytes[19] = static_cast<char>(0x80);
    WriteBytes(source_, bytes);
    Open();
    ExpectReason("Файл БД " + source_ + " создан другой версией Firebird (ODS 11.0): сервер Firebird 3.0.11.33637 "
                 "на порту " + std::to_string(fb_->port()) +
                 " открывает только БД своей версии (ODS 12.2). Подключите БД к серверу той версии Firebird, в "
                 "которой она создана");
}

TEST_F(MainWindowSourceNotConnected, AServerOnThePortThatIsNoServiceHere) {
    FbInstance foreign(Root() + "foreign");
    WriteList(Base("sklad", source_, "127.0.0.1/" + std::to_string(foreign.port()), "WasLast=\"1\""));
    MakeParam().rFirebirdList->IsMsAdmin = true;
    Open();
    ExpectReason("На порту " + std::to_string(foreign.port()) +
                 " работает сервер, который не является службой Firebird этого компьютера: программа работает с БД "
                 "только через службы Firebird");
}

// A client attached under a process name that carries a line break and,
// after it, a line like the program's own success line, and that is back
// each time it is disconnected: the run fails at its second step naming the
// programs still attached. The window's summary names that client on one
// line, escaped; none of the window's lines is the forged one.
TEST_F(MainWindowOnAServer, AClientsNameStandsOnOneLineOfTheWindow) {
    const std::string forged = "13.12.2026 10:00:00 Оптимизация БД (B/R) успешно завершена";
    const std::string name = Root() + "Tovan/SyncRecv\r\n" + forged;
    const std::vector<std::string> args = {TestHelperPath(),
                                           "attach",
                                           "127.0.0.1",
                                           std::to_string(fb_->port()),
                                           source_,
                                           Root() + "Tovan/Firebird/firebird_3_client/libfbclient.so",
                                           name};
    std::unique_ptr<HelperProcess> client;
    auto attach = [&] {
        client.reset();
        client = std::make_unique<HelperProcess>(args);
        return client->WaitReady();
    };
    ASSERT_TRUE(attach());
    TFormDBConvertor& form = Open();
    ASSERT_TRUE(form.btDoBackupRestory->isEnabled()) << Status();
    // Between the passes of stopping, the client attaches again.
    rcParam->rDBWork->Pause = [&](std::chrono::milliseconds) { attach(); };
    answer_ = QMessageBox::Yes;
    form.btDoBackupRestory->click();
    ASSERT_TRUE(ServeUntil([&] { return !form.rDBConvertor->IsWorkerRunning(); }));

    ASSERT_TRUE(form.rDBConvertor->lError);
    const std::string memo = Memo();
    const std::string shown = Root() + "Tovan/SyncRecv\\r\\n" + forged;
    EXPECT_NE(memo.find("Список активных приложений: 1. " + shown + ", PID="), std::string::npos) << memo;
    EXPECT_NE(memo.find("Ошибка на шаге 2. Переименование БД, копирование БД"), std::string::npos) << memo;
    size_t named = 0;
    for (const QString& line : QString::fromStdString(memo).split('\n')) {
        EXPECT_FALSE(line.startsWith(QString::fromStdString(forged))) << line.toStdString();
        named += line.toStdString().find(shown) != std::string::npos;
    }
    EXPECT_EQ(named, 1u); // the summary's line on the failed step
    EXPECT_EQ(Status(), "Оптимизация БД (B/R) завершена с ошибкой");
    EXPECT_TRUE(fs::exists(source_));
}
