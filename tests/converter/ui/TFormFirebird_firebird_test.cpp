// The Firebird window over real Firebird servers of the built kits run as
// services of a temporary machine: a port change moves the server, stop,
// start and removal of the tool's own service, installation of a server whose
// kit comes from the loopback download server, and the system client
// installation, which stops the service attached to a database and starts it
// again once the library is in place.
#include "converter/role/TParam.h"
#include "converter/run/ServerSwap.h"
#include "converter/run/TDBConvertor.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdFetch.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/system/T_Service.h"
#include "tests/converter/role/RoleFirebirdFixture.h"
#include "tests/converter/ui/FormFirebirdFixture.h"
#include "tests/support/FbKits.h"
#include "tests/support/InstalledFbService.h"
#include "tests/support/KitDownloadServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedHttpSettings.h"
#include "tests/support/SmallDisk.h"

#include <QAction>
#include <filesystem>

using namespace testsupport;
namespace fs = std::filesystem;
using S = TJclServiceState;

namespace {

class FormFirebirdServersTest : public FormFirebirdFixture<> {
protected:
    std::string Kits() const { return Root() + "opt/Firebird/"; }
    std::string Tmp() const { return layout_.programDir + "Temp/"; }

    // Installs the server of the radio group's item through the window,
    // answering Yes; the lines of the message it showed afterwards (none
    // when it showed none).
    std::vector<std::string> InstallTold(TFormFirebird& form, int item) {
        form.rgDBBackupFBVerNum->SetItemIndex(item);
        EXPECT_TRUE(form.ActFirebirdInstall->isEnabled());
        Answer(QMessageBox::Yes);
        messages_.clear();
        form.ActFirebirdInstall->trigger();
        EXPECT_FALSE(form.Busy());
        EXPECT_EQ(form.LoadingFrame(), nullptr);
        if (messages_.size() != 1)
            return {};
        std::vector<std::string> lines;
        const std::string& text = messages_[0];
        for (size_t at = 0, end; at < text.size(); at = end + 2) {
            end = text.find("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(at, end - at));
        }
        return lines;
    }
    // Each line begins with its expected beginning, and there are as many.
    static void ExpectLinesBeginning(const std::vector<std::string>& lines, const std::vector<std::string>& heads) {
        ASSERT_EQ(lines.size(), heads.size()) << testing::PrintToString(lines);
        for (size_t i = 0; i < heads.size(); ++i)
            EXPECT_TRUE(lines[i].starts_with(heads[i])) << lines[i] << "\n does not begin with\n" << heads[i];
    }
    // Nothing of an unpacking or a fetched archive is left behind.
    void ExpectNoLeftovers() const {
        for (const std::string& dir : {Kits(), Tmp(), TFirebirdClient::BaseDir()}) {
            if (!fs::exists(dir))
                continue;
            for (const auto& entry : fs::directory_iterator(dir))
                EXPECT_FALSE(entry.path().filename().string().find(".fetch-") != std::string::npos ||
                             entry.path().extension() == ".zip")
                    << entry.path();
        }
    }
};

} // namespace

TEST_F(FormFirebirdServersTest, APortChangeThroughTheCardMovesTheRunningServer) {
    InstalledFbService fb3("Firebird_3_x64");
    MakeParam();
    TFormFirebird& form = Open();
    ASSERT_EQ(FocusedService(), "FirebirdServerV3vok");
    ASSERT_EQ(form.EditFirebirdPort->text().toStdString(), std::to_string(fb3.port()));
    const int oldPort = fb3.port();
    const int newPort = FreeTcpPort();
    form.EditFirebirdPort->SetVokVal(std::to_string(newPort));
    ASSERT_TRUE(form.ActSetFirebirdParam->isEnabled());
    Answer(QMessageBox::Yes);

    form.ActSetFirebirdParam->trigger();
    fb3.SetPortSeen(newPort);

    EXPECT_TRUE(WaitListening(newPort, true));
    EXPECT_TRUE(WaitListening(oldPort, false));
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(Kits() + "Firebird_3_x64/firebird.conf")), std::to_string(newPort));
    EXPECT_EQ(FocusedService(), "FirebirdServerV3vok");
    EXPECT_EQ(Tree().GetText(Tree().FocusedNode(), 5).toStdString(), std::to_string(newPort));
    EXPECT_EQ(Tree().GetText(Tree().FocusedNode(), 1), "Выполняется");
    EXPECT_EQ(form.EditFirebirdPort->text().toStdString(), std::to_string(newPort));
    EXPECT_FALSE(form.EditFirebirdPort->font().bold());
    EXPECT_FALSE(form.ActSetFirebirdParam->isEnabled());
    EXPECT_TRUE(form.ActFirebirdStop->isEnabled());
    EXPECT_NO_THROW(fb3.Isql("create database '" + fb3.Address(Root() + "moved.fdb") + "';\n"));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FormFirebirdServersTest, TheToolsOwnServiceIsStoppedStartedAndRemoved) {
    InstalledFbService fb3("Firebird_3_x64");
    MakeParam();
    TFormFirebird& form = Open();
    Answer(QMessageBox::Yes);
    ASSERT_TRUE(form.ActFirebirdStop->isEnabled());
    ASSERT_FALSE(form.ActFirebirdStart->isEnabled());

    form.ActFirebirdStop->trigger();
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV3vok").State, S::ssStopped);
    EXPECT_TRUE(WaitListening(fb3.port(), false));
    EXPECT_EQ(Tree().GetText(Tree().FocusedNode(), 1), "Остановлена");
    EXPECT_EQ(form.EditServiceState->text(), "Остановлена");
    EXPECT_TRUE(form.ActFirebirdStart->isEnabled());
    EXPECT_FALSE(form.ActFirebirdStop->isEnabled());

    form.ActFirebirdStart->trigger();
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV3vok").State, S::ssRunning);
    EXPECT_TRUE(WaitListening(fb3.port(), true));
    EXPECT_EQ(Tree().GetText(Tree().FocusedNode(), 1), "Выполняется");
    EXPECT_TRUE(form.ActFirebirdStop->isEnabled());

    ASSERT_TRUE(form.ActFirebirdUninstall->isEnabled());
    form.ActFirebirdUninstall->trigger();
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV3vok").Name, "none");
    EXPECT_FALSE(fs::exists(fb3.kitDir()));
    EXPECT_TRUE(WaitListening(fb3.port(), false));
    EXPECT_EQ(Tree().RootNodeCount(), 0);
    EXPECT_EQ(form.EditServiceName->text(), "");
    EXPECT_EQ(questions_.size(), 3u);
    EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(5000)));
}

// A conversion to 4 succeeded: the old server was stopped, moved to the new
// one's port and disabled after the service list was read. The window shows
// it as it is now, stopped and disabled, and offers neither start nor stop;
// the new server runs on the old port.
TEST_F(FormFirebirdServersTest, TheOldServerOfAConversionShowsDisabledAndOffersNoStart_Relabelled4) {
    InstalledFbService fb3("Firebird_3_x64");
    InstalledFbService fb4("Firebird_4_x64");
    const std::string portOld = std::to_string(fb3.port());
    const std::string portNew = std::to_string(fb4.port());
    MakeParam();
    ASSERT_EQ(List().FindByFBNum(3)->ServiceStartType, TJclServiceStartType::sstAuto);
    for (const auto& item : List().Items)
        item->Pause = [](std::chrono::milliseconds) {};
    serverswap::MoveServers(List().FindByFBNum(3), List().FindByFBNum(4), portOld, portNew);
    fb3.SetPortSeen(fb4.port());
    fb4.SetPortSeen(std::stoi(portOld));

    TFormFirebird& form = Open();
    TVirtualNode* old = NodeOf(fb3.serviceName());
    TVirtualNode* fresh = NodeOf(fb4.serviceName());
    ASSERT_TRUE(old && fresh);
    EXPECT_EQ(Tree().GetText(old, 1), "Остановлена");
    EXPECT_EQ(Tree().GetText(old, 2), "Отключена");
    EXPECT_EQ(Tree().GetText(old, 5).toStdString(), portNew);
    EXPECT_EQ(Tree().GetText(fresh, 1), "Выполняется");
    EXPECT_EQ(Tree().GetText(fresh, 5).toStdString(), portOld);
    Tree().SetFocusedNode(old);
    EXPECT_EQ(form.EditServiceState->text(), "Остановлена");
    EXPECT_EQ(form.ComboBoxServiceStartType->text(), "Отключена");
    EXPECT_FALSE(form.ComboBoxServiceStartType->font().bold());
    EXPECT_FALSE(form.ActFirebirdStart->isEnabled());
    EXPECT_FALSE(form.btFirebirdStart->isEnabled());
    EXPECT_FALSE(form.ActFirebirdStop->isEnabled());
    EXPECT_FALSE(form.ActSetFirebirdParam->isEnabled());
    Tree().SetFocusedNode(fresh);
    EXPECT_TRUE(form.ActFirebirdStop->isEnabled());
}

TEST_F(FormFirebirdServersTest, AServerIsInstalledFromTheKitOfTheDownloadServer) {
    KitDownloadServer server(root_.path());
    MakeParam();
    List().IsMsAdmin = true;
    const int firstPort = FreeTcpPort();
    List().InstallFirstPort = std::to_string(firstPort);
    TFormFirebird& form = Open();
    ASSERT_EQ(form.ChosenFBNum(), 3);
    ASSERT_TRUE(form.ActFirebirdInstall->isEnabled());
    EXPECT_EQ(form.lbFBClientVer->text(), "Требуется установка");
    Answer(QMessageBox::Yes);

    const auto seen = RunHolding([&] { form.ActFirebirdInstall->trigger(); });
    EXPECT_TRUE(seen.onWorker);
    EXPECT_EQ(seen.frameCaption, "Установка службы Firebird");

    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].text, "Выполнить установку Firebird-3.0.7.33374 ?");
    EXPECT_EQ(server.Hits("firebird_3_x64.zip"), 1);
    EXPECT_EQ(server.Hits("firebird_3_client.zip"), 1);
    EXPECT_TRUE(fs::exists(Kits() + "Firebird_3_x64/firebird.conf"));
    ASSERT_EQ(List().Count(), 1);
    const TFirebirdItem* item = List().Item(0);
    EXPECT_EQ(item->ServiceName, "FirebirdServerV3vok");
    EXPECT_GE(std::stoi(item->FirebirdPort), firstPort);
    EXPECT_EQ(FocusedService(), "FirebirdServerV3vok");
    EXPECT_EQ(Tree().GetText(Tree().FocusedNode(), 4).toStdString(), item->FirebirdVer);
    // Nothing more to install for 3: the server and the product client are there.
    EXPECT_FALSE(form.ActFirebirdInstall->isEnabled());
    EXPECT_EQ(form.LabelStatus->text(),
              "Установка не требуется. Для версии Firebird 3 найдена служба: Firebird Server - V3vok");
    EXPECT_FALSE(form.actFBClientInstall->isEnabled());
    EXPECT_EQ(form.lbFBClientFile->text().toStdString(), TFirebirdClient::ClientFile(3));
    EXPECT_EQ(form.lbFBClientVer->text().toStdString(),
              "Клиент версии " + TFirebird::FBClientVers(TFirebirdClient::ClientFile(3)) + " уже установлен");
}

// The download server does not answer: the server and the product client
// are not installed, the message says why for each, with the transport's
// reason, and the window offers both again.
TEST_F(FormFirebirdServersTest, AnInstallationWithoutTheDownloadServerSaysWhy) {
    ScopedHttpSettings unreachable; // the download host on a closed loopback port
    MakeParam();
    List().IsMsAdmin = true;
    TFormFirebird& form = Open();

    const std::vector<std::string> lines = InstallTold(form, 1);

    const std::string noChecksum = ", отсутствует CRC32 файл на сервере, ошибка: ";
    ExpectLinesBeginning(
        lines, {"Firebird 3 не установлен.", "Неудача при закачке файла " + Tmp() + "firebird_3_x64.zip" + noChecksum,
                "Ошибка копирования дистрибутива Firebird в " + Kits() + "Firebird_3_x64/",
                "Клиент Firebird 3 не установлен.",
                "Неудача при закачке файла " + TFirebirdClient::ArchiveFile(3) + noChecksum,
                "Ошибка установки клиента Firebird " + TFirebirdClient::ClientFile(3)});
    // The transport's reason follows each, in Russian.
    for (size_t i : {1u, 4u}) {
        if (i < lines.size()) {
            EXPECT_NE(lines[i].find(noChecksum + "не удалось подключиться к серверу "), std::string::npos)
                << lines[i];
        }
    }
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(form.ActFirebirdInstall->isEnabled());
    EXPECT_TRUE(form.actFBClientInstall->isEnabled());
    EXPECT_EQ(form.lbFBClientVer->text(), "Требуется установка");
    ExpectNoLeftovers();
}

// The server kit's archive is damaged on the server (cut short, its checksum
// made of what is there): the server is not installed and the message says
// why; the product client, which came well, is installed.
TEST_F(FormFirebirdServersTest, ADamagedKitArchiveIsToldAndTheClientStillComes) {
    KitDownloadServer server(root_.path());
    const std::string whole = ReadBytes(FbKitsDir() + "/firebird_3_x64.zip");
    const std::string cut = whole.substr(0, whole.size() / 2);
    server.http().Script(std::string(KitDownloadServer::kPrefix) + "firebird_3_x64.zip", HttpScript().Body(cut));
    server.WrongChecksum("firebird_3_x64.zip", Crc32Text(cut));
    MakeParam();
    List().IsMsAdmin = true;
    List().InstallFirstPort = std::to_string(FreeTcpPort());
    TFormFirebird& form = Open();

    const std::vector<std::string> lines = InstallTold(form, 1);

    const std::string zip = Tmp() + "firebird_3_x64.zip";
    ExpectLinesBeginning(lines, {"Firebird 3 не установлен.",
                                 "Ошибка при распаковке архива " + zip + ": Error while extracting archive " + zip +
                                     " = нет центрального каталога zip: архив обрезан или не является zip-архивом",
                                 "Ошибка копирования дистрибутива Firebird в " + Kits() + "Firebird_3_x64/"});
    EXPECT_FALSE(fs::exists(Kits() + "Firebird_3_x64"));
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(form.ActFirebirdInstall->isEnabled());
    EXPECT_TRUE(fs::exists(TFirebirdClient::ClientFile(3)));
    EXPECT_FALSE(form.actFBClientInstall->isEnabled());
    ExpectNoLeftovers();
}

// A 2.5 kit whose gsec cannot take the program's administrator password (a
// Cyrillic one): the message says why, and nothing of the attempt is left,
// neither the kit's folder nor a product client of 2.5; the next attempt
// fetches the kit afresh.
TEST_F(FormFirebirdServersTest, A25KitRefusingThePasswordIsToldAndLeavesNothing_Relabelled25) {
    KitDownloadServer server(root_.path());
    ScopedEnv password("ISC_PASSWORD", "Адм'ин;Pw-4");
    MakeParam();
    List().IsMsAdmin = true;
    List().InstallFirstPort = std::to_string(FreeTcpPort());
    TFormFirebird& form = Open();
    const std::string kit = Kits() + "Firebird_2_x64/";

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::vector<std::string> lines = InstallTold(form, 0);

        ExpectLinesBeginning(lines, {"Firebird 2 не установлен.",
                                     "Ошибка установки пароля администратора SYSDBA сервера Firebird в " + kit,
                                     kit + "bin/gsec не может установить пароль администратора: для Firebird 2.5"});
        EXPECT_EQ(server.Hits("firebird_2_x64.zip"), attempt);
        EXPECT_FALSE(fs::exists(kit));
        EXPECT_EQ(server.Hits("firebird_2_client.zip"), 0);
        EXPECT_FALSE(fs::exists(TFirebirdClient::ClientFile(2)));
        EXPECT_FALSE(fs::exists(List().EmbeddedFirebirdDir()));
        EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV2vok").Name, "none");
        EXPECT_TRUE(form.ActFirebirdInstall->isEnabled());
        EXPECT_EQ(form.lbFBClientVer->text(), "Требуется установка");
        ExpectNoLeftovers();
    }

    // A kit that was there before the attempt is not the attempt's to remove,
    // and gets no product client either.
    ASSERT_EQ(fbkit::FetchFolder(fbkit::KitName(2), fbkit::kConfFile, fbkit::BaseDir(), Tmp() + "firebird_2_x64.zip", 1),
              "");
    ASSERT_TRUE(fs::exists(kit + "firebird.conf"));
    ExpectLinesBeginning(InstallTold(form, 0),
                         {"Firebird 2 не установлен.",
                          "Ошибка установки пароля администратора SYSDBA сервера Firebird в " + kit,
                          kit + "bin/gsec не может установить пароль администратора: для Firebird 2.5"});
    EXPECT_TRUE(fs::exists(kit + "firebird.conf"));
    EXPECT_EQ(server.Hits("firebird_2_client.zip"), 0);
    EXPECT_FALSE(fs::exists(TFirebirdClient::ClientFile(2)));
}

TEST_F(FormFirebirdServersTest, TheProductClientIsFetchedFromTheDownloadServer) {
    KitDownloadServer server(root_.path());
    MakeParam();
    TFormFirebird& form = Open();
    form.rgDBBackupFBVerNum->SetItemIndex(2);
    ASSERT_TRUE(form.actFBClientInstall->isEnabled());
    Answer(QMessageBox::Yes);
    form.actFBClientInstall->trigger();
    EXPECT_EQ(server.Hits("firebird_4_client.zip"), 1);
    EXPECT_TRUE(fs::exists(TFirebirdClient::ClientFile(4)));
    EXPECT_FALSE(form.actFBClientInstall->isEnabled());
    EXPECT_EQ(form.lbFBClientFile->text().toStdString(), TFirebirdClient::ClientFile(4));
    EXPECT_TRUE(waits_.empty());
}

// The system client cannot be installed (its product client cannot be
// fetched, or the system folder's disk is full): the window says why in a
// message, not only the log.
TEST_F(FormFirebirdServersTest, AFailedSystemClientInstallationSaysWhy) {
    struct Case {
        const char* name;
        bool serverAnswers;
        std::vector<std::string> heads; // the message's lines begin so
        std::string says;               // and one of them holds this
    };
    const std::string sys = fbkit::SystemFolder();
    const Case cases[] = {
        {"no download server", false,
         {"Системный клиент Firebird 3 не установлен.",
          "Клиент Firebird для ТОВАН не установлен. Установка системного клиента Firebird не будет выполнена: "
          "Неудача при закачке файла " + TFirebirdClient::ArchiveFile(3)},
         ", отсутствует CRC32 файл на сервере, ошибка: "},
        {"a full disk", true,
         {"Системный клиент Firebird 3 не установлен.", "Не удалось установить файл " + sys + fbkit::kClientLibrary},
         ": нет места на диске"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KitDownloadServer> server;
        std::unique_ptr<ScopedHttpSettings> unreachable;
        if (c.serverAnswers)
            server = std::make_unique<KitDownloadServer>(root_.path());
        else
            unreachable = std::make_unique<ScopedHttpSettings>();
        fs::create_directories(sys);
        std::unique_ptr<SmallDisk> disk;
        if (c.serverAnswers)
            disk = std::make_unique<SmallDisk>(sys, 64 << 10);
        MakeParam();
        List().IsMsAdmin = true;
        TFormFirebird& form = Open();
        form.rgDBBackupFBVerNum->SetItemIndex(1);
        ASSERT_TRUE(form.ActFBSysClientInstall->isEnabled());
        Answer(QMessageBox::Yes);
        messages_.clear();
        form.ActFBSysClientInstall->trigger();

        ASSERT_EQ(messages_.size(), 1u);
        const std::string& told = messages_[0];
        std::string expected;
        for (const std::string& head : c.heads)
            expected += (expected.empty() ? "" : "\r\n") + head;
        EXPECT_TRUE(told.starts_with(expected)) << told;
        EXPECT_NE(told.find(c.says), std::string::npos) << told;
        EXPECT_TRUE(form.ActFBSysClientInstall->isEnabled());
        form_.reset();
    }
}

namespace {

// The program "TovanKeeper" runs as a service attached to the source database.
class FormFirebirdSystemClientTest : public FormFirebirdFixture<RoleFirebirdTest> {
protected:
    void TearDown() override {
        form_.reset();
        param_.reset();
        FormFirebirdFixture<RoleFirebirdTest>::TearDown();
    }
    std::string Keeper() {
        const std::string path = Root() + "Tovan/TovanKeeper.exe";
        fs::create_directories(Root() + "Tovan");
        fs::copy_file(TestHelperPath(), path);
        return path;
    }
    std::unique_ptr<TParamScope> param_;
};

} // namespace

TEST_F(FormFirebirdSystemClientTest, TheServiceAttachedToTheDatabaseIsStoppedAndStartedAgain) {
    const std::string keeper = Keeper();
    ASSERT_TRUE(T_Service::ServiceInstall("TovanKeeper", "Tovan Keeper", "", "LocalSystem",
                                          "\"" + keeper + "\" attach 127.0.0.1 " + Port() + " \"" + db_ + "\" \"" +
                                              client_ + "\""));
    ASSERT_EQ(Start("TovanKeeper", 10).State, S::ssRunning);
    auto role = Role();
    ASSERT_TRUE(role->Refresh());
    for (int i = 0; i < 100 && role->ItemsByProcess("TovanKeeper.exe") == nullptr; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        role->LoadConnectedAppl();
    }
    ASSERT_NE(role->ItemsByProcess("TovanKeeper.exe"), nullptr);

    param_ = std::make_unique<TParamScope>(std::vector<std::string>{}, layout_.executable);
    rcParam->rDBWork = std::move(role);
    rcParam->rFirebirdList->IsMsAdmin = true;
    TFormFirebird& form = Open();
    const std::string sysClient = fbkit::SystemFolder() + fbkit::kClientLibrary;
    fs::create_directories(fbkit::SystemFolder());
    ASSERT_TRUE(form.ActFBSysClientInstall->isEnabled());
    Answer(QMessageBox::Yes);

    const auto seen = RunHolding([&] {
        // The keeper's stop is awaited by the role, not by the window: hold
        // the worker at the role's first pause instead.
        rcParam->rDBWork->Pause = [this](std::chrono::milliseconds ms) {
            pauses_.push_back(ms);
            if (hold_)
                hold_(ms);
        };
        form.ActFBSysClientInstall->trigger();
    });
    EXPECT_TRUE(seen.onWorker);
    EXPECT_EQ(seen.frameCaption, "Установка системных клиентов Firebird");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].text, "Выполнить установку системного клиента Firebird-3.0.7.33374 ?");

    const auto log = Log();
    EXPECT_TRUE(AnyLineHas(log, "Info: TApplItem.ServiceStop: Остановка службы TovanKeeper процесса " + keeper));
    EXPECT_TRUE(AnyLineHas(log, "Info: TFirebird.SystFBClientInst: Установка системного клиента для версии "
                                "Firebird 3 завершена успешно."));
    EXPECT_EQ(fbkit::FileVersionText(sysClient), fbkit::FileVersionText(client_));
    // Started again once the library was in place.
    EXPECT_EQ(T_Service::ServiceByName("TovanKeeper").State, S::ssRunning);
    EXPECT_EQ(rcParam->StoppedServicesToStr(false), "Service=TovanKeeper Выполняется\r\n");
    EXPECT_FALSE(form.ActFBSysClientInstall->isEnabled());
    EXPECT_EQ(form.LabelFBClientVer->text().toStdString(), fbkit::FileVersionText(client_));
}
