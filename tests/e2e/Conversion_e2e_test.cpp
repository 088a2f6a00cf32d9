// `dbconvertor /RUN FirebirdNum=4` on a machine with Firebird 3: a conversion
// to a relabelled version-4 server (Firebird 3 binaries under a version-4
// label: what is tested is the installation, the port moves and the gbak
// pair, not version 4 itself). The kit is on the machine or fetched from
// the download server; a kit whose checksum does not match stops the run.
// The server the run installs serves with the program's administrator
// password; a failed run disables only a server it installed, and one that
// was there before serves on its own port again. A server a failed run
// disabled is enabled by the next conversion; one disabled by hand stops
// the run before it changes anything.
#include "converter/run/TDBConvertor.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/system/T_RegWin.h"
#include "framework/system/T_Service.h"
#include "tests/e2e/ConversionMachine.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string kConvert = TDBConvertor::kConvertName;
const std::string kStars(86, '*');
const std::string kSummaryHead = kStars + "\r\n***  Summary\r\n" + std::string(86, '.') + "\r\n";
const std::string kNewService = "FirebirdServerV4vok";

class Relabelled4 : public ConversionMachine, public testing::WithParamInterface<bool> {
protected:
    std::string Kit4() const { return Root() + "opt/Firebird/Firebird_4_x64"; }
    std::string Kit3() const { return fb3_->kitDir(); }
};

// The port a kit's firebird.conf gives its server.
std::string PortOf(const std::string& kitDir) {
    const std::string port = ConversionMachine::ConfPort(kitDir);
    return port.empty() ? "3050" : port;
}

TEST_P(Relabelled4, TheNewServerTakesTheOldPortAndTheOldOneIsDisabled) {
    const bool kitPresent = GetParam();
    if (kitPresent)
        CopyKit("Firebird_4_x64", Root() + "opt/Firebird");
    PlaceDatabase();
    const std::string before = Inventory(Db(), SourcePort());
    const std::string oldPort = std::to_string(SourcePort());

    EXPECT_EQ(Run({"FirebirdNum=4"}), 0);

    EXPECT_EQ(kits_->Hits("firebird_4_x64.zip"), kitPresent ? 0 : 1);
    // Installed as a service and first moved to a free port (3050 is free in
    // the test's own network), then swapped with the old server.
    EXPECT_TRUE(Logged("Info: TFirebird.ServiceInst: Успешно установлен Firebird 4 и служба: Firebird Server - V4vok"));
    const TServiceRec fresh = Service(kNewService);
    EXPECT_EQ(fresh.State, TJclServiceState::ssRunning);
    EXPECT_EQ(PortOf(Kit4()), oldPort);
    const TServiceRec old = Service(fb3_->serviceName());
    EXPECT_EQ(old.State, TJclServiceState::ssStopped);
    EXPECT_EQ(old.StartType, TJclServiceStartType::sstDisabled);
    EXPECT_EQ(PortOf(Kit3()), "3050");

    // The pair of gbaks: the old kit's backs up, the new kit's restores.
    bool pair = false;
    for (const std::string& m : Messages())
        if (m.starts_with("Info: TDBConvertor.MakeBackup: ISC_USER=")) {
            const size_t backup = m.find("'" + Kit3() + "/gbak' '-z' '-b'");
            const size_t restore = m.find("'" + Kit4() + "/gbak' '-z' '-c'");
            pair = backup != std::string::npos && restore != std::string::npos && backup < restore;
        }
    EXPECT_TRUE(pair);

    // The new database answers on the old port, through the new server.
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    const std::string stem = fs::path(Db()).stem().string();
    for (const char* suffix : {"_", "_clone", "_fix", "_bad"})
        EXPECT_FALSE(fs::exists(Sibling(suffix))) << suffix;

    const std::string summary = Summary();
    const std::string keptHead = "Сама исходная БД сохранена в файле " + DataDir() + stem + "_";
    const size_t keptAt = summary.find(keptHead);
    ASSERT_NE(keptAt, std::string::npos) << summary;
    const size_t from = keptAt + keptHead.size() - DataDir().size() - stem.size() - 1;
    const std::string kept = summary.substr(from, summary.find("\r\n", from) - from);
    EXPECT_EQ(summary,
              kSummaryHead + kConvert + " успешно завершена\r\n" +
                  "Исходная БД заменена на новую и сохранена в файле " + Db() + "\r\n" +
                  "Сама исходная БД сохранена в файле " + kept + "\r\n" +
                  "Установлена новая служба Firebird Server - V4vok для работы Firebird 4.0.11.33637, которая "
                  "работает через порт " +
                  oldPort + "\r\n" + "Файлы сервера размещаются в папке " + Kit4() + "/\r\n" +
                  "Старая служба Firebird Server - DefaultInstance для работы Firebird 3.0.11.33637 изменила порт "
                  "на 3050\r\n" +
                  "Клиент Firebird установлен в папку " + Root() + "Tovan/Firebird/firebird_4_client/\r\n" +
                  "Системный клиент Firebird заменен на версию 4.0.11.33637\r\n" +
                  "Все остановленные службы запущены\r\n" + kStars);
    EXPECT_TRUE(fs::exists(kept));

    // The relabelled server serving it still reports a 3.0 engine: a later
    // conversion would take the database's own server off its port first.
    // It is refused, and nothing changes.
    const std::vector<std::string> files = DataFiles();
    EXPECT_EQ(Run({"FirebirdNum=4"}), 2);
    EXPECT_NE(LogText().find("Исходную БД уже обслуживает сервер Firebird 4 (служба Firebird Server - V4vok, порт " +
                             oldPort + ")"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(PortOf(Kit4()), oldPort);
    EXPECT_EQ(Service(kNewService).State, TJclServiceState::ssRunning);
    EXPECT_EQ(DataFiles(), files);
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
}

INSTANTIATE_TEST_SUITE_P(Kit, Relabelled4, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnTheMachine" : "Fetched");
                         });

// The administrator's password is not the kit's: the machine's server has
// another one, and the program runs with it. The server the run installs
// takes it before it first serves, so the new database connects at once.
TEST_F(ConversionMachine, TheInstalledServerTakesTheProgramsPasswordNotTheKits_Relabelled4) {
    PlaceDatabase();
    const std::string kitPassword = Password();
    ASSERT_NO_FATAL_FAILURE(ChangePassword("Admin's;Own-pw"));
    const std::string before = Inventory(Db(), SourcePort());

    EXPECT_EQ(Run({"FirebirdNum=4"}), 0) << Summary();

    EXPECT_TRUE(Logged("Info: TFirebird.ServiceInst: Администратору SYSDBA сервера Firebird в " + Root() +
                       "opt/Firebird/Firebird_4_x64/ установлен пароль программы"));
    EXPECT_EQ(Service(kNewService).State, TJclServiceState::ssRunning);
    // The new server on the old port serves the new database with the
    // program's password, and the kit's own is refused.
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    try {
        KitIsql(fb3_->programDir(), "", ServerAddress(SourcePort(), Db()), kitPassword);
        ADD_FAILURE() << "the kit's own password is still taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Your user name and password are not defined"), std::string::npos)
            << e.what();
    }
    EXPECT_NE(Summary().find(kConvert + " успешно завершена\r\n"), std::string::npos) << Summary();
    EXPECT_EQ(LogText().find(Password()), std::string::npos);
}

// A server of the new version was on the machine and served before the run.
// The run fails (that server knows another password), and the server serves
// again on its own port; the summary says what is so.
TEST_F(ConversionMachine, AFailedRunLeavesAServerThatWasThereServingOnItsPort_Relabelled4) {
    InstalledFbService fb4("Firebird_4_x64");
    const std::string port4 = std::to_string(fb4.port());
    PlaceDatabase();
    ASSERT_NO_FATAL_FAILURE(ChangePassword("Admin's;Own-pw"));
    const std::string before = Inventory(Db(), SourcePort());

    EXPECT_EQ(Run({"FirebirdNum=4"}), 2);

    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: 6. Сверка структуры БД \"Исходной\" и \"Новой\""))
        << LogText();
    EXPECT_FALSE(LoggedStart("Info: TFirebird.ServiceInst: Успешно установлен"));
    // The run had moved it to the first free port (3050 here) and back.
    EXPECT_TRUE(LoggedStart("Info: TFirebirdItem.SetPort: Переключение с порта " + port4 + " на порт 3050"));
    const TServiceRec fresh = Service(kNewService);
    EXPECT_EQ(fresh.State, TJclServiceState::ssRunning);
    EXPECT_EQ(fresh.StartType, TJclServiceStartType::sstAuto);
    EXPECT_EQ(PortOf(fb4.kitDir()), port4);
    EXPECT_TRUE(WaitListening(fb4.port(), true));
    EXPECT_NO_THROW(fb4.Isql("create database '" + fb4.Address(Root() + "four.fdb") + "';\n"));

    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    const std::string summary = Summary();
    EXPECT_NE(summary.find("Старая служба Firebird Firebird Server - DefaultInstance оставлена без изменения\r\n"
                           "Служба Firebird Server - V4vok для работы Firebird 4.0.11.33637, установленная ранее, "
                           "работает через порт " +
                           port4 + "\r\n"),
              std::string::npos)
        << summary;
}

// A conversion cancelled after it installed its server: that server is
// stopped and disabled, and the summary does not say that it works.
TEST_F(ConversionMachine, ACancelledRunDisablesTheServerItInstalledAndSaysSo_Relabelled4) {
    PlaceDatabase();
    Start({"FirebirdNum=4"});
    ASSERT_TRUE(WaitWhileRunning([] {
        const GbakPair pair = FindGbaks();
        return pair.backup != 0 && pair.restore != 0;
    }));
    ::kill(program_.pid(), SIGTERM);
    EXPECT_EQ(Finish(), 2);

    const TServiceRec fresh = Service(kNewService);
    EXPECT_EQ(fresh.State, TJclServiceState::ssStopped);
    EXPECT_EQ(fresh.StartType, TJclServiceStartType::sstDisabled);
    EXPECT_EQ(Service(fb3_->serviceName()).State, TJclServiceState::ssRunning);
    const std::string summary = Summary();
    EXPECT_NE(summary.find("Установлена новая служба Firebird Server - V4vok для работы Firebird 4.0.11.33637, "
                           "которая остановлена и отключена (порт " +
                           PortOf(Root() + "opt/Firebird/Firebird_4_x64") + ")\r\n"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("работает через порт"), std::string::npos) << summary;
}

// A conversion fails at its restore (the disk is full) and disables the
// server it installed, marked as disabled by a failed run. With room made,
// the next conversion enables that server again before it changes anything,
// and fails the same way when the disk fills again: the server is disabled
// again as it found it, mark and all. With room made once more, the next
// conversion enables it and converts: the server serves the new database on
// the old port. No start of it is ever tried twice.
TEST_F(ConversionMachine, AFailedConversionBlocksNoLaterOne_Relabelled4) {
    ASSERT_NO_FATAL_FAILURE(SmallDataFileSystem());
    PlaceDatabase();
    const std::string before = Inventory(Db(), SourcePort());
    const std::string oldPort = std::to_string(SourcePort());
    const std::string keys = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
    const std::string mark = keys + kNewService + "\\" + TFirebirdItem::kFailedRunMark;
    const std::string enabled = "Info: TFirebirdItem.EnableAfterFailure: Служба " + kNewService +
                                ", отключенная после неудачной операции, включена: тип запуска \"Автоматически\"";
    auto count = [this](const std::string& message) {
        const auto m = Messages();
        return std::count(m.begin(), m.end(), message);
    };
    for (int failed = 1; failed <= 2; ++failed) {
        SCOPED_TRACE("failed run " + std::to_string(failed));
        Start({"FirebirdNum=4"});
        ASSERT_NO_FATAL_FAILURE(FillDataFileSystemOnceCopied());
        EXPECT_EQ(Finish(), 2);
        EXPECT_EQ(count("Error: TDBConvertor.DoDBConvert: 5. " + kConvert), failed) << LogText();
        EXPECT_EQ(count(enabled), failed - 1);
        const TServiceRec fresh = Service(kNewService);
        EXPECT_EQ(fresh.State, TJclServiceState::ssStopped);
        EXPECT_EQ(fresh.StartType, TJclServiceStartType::sstDisabled);
        ASSERT_TRUE(T_RegWin::Exists(mark));
        EXPECT_EQ(T_RegWin::ValIntGet(mark), static_cast<int>(TJclServiceStartType::sstAuto));
        EXPECT_EQ(Inventory(Db(), SourcePort()), before);
        // The cause goes, and the administrator makes room: all but the
        // database (the failed new databases kept, and the copy's log that
        // the filler waits for, among them).
        for (const std::string& file : DataFiles())
            if (DataDir() + file != Db())
                fs::remove(DataDir() + file);
    }

    EXPECT_EQ(Run({"FirebirdNum=4"}), 0) << Summary();

    EXPECT_EQ(count(enabled), 2);
    const TServiceRec fresh = Service(kNewService);
    EXPECT_EQ(fresh.State, TJclServiceState::ssRunning);
    EXPECT_EQ(fresh.StartType, TJclServiceStartType::sstAuto);
    EXPECT_FALSE(T_RegWin::Exists(mark));
    EXPECT_EQ(PortOf(Root() + "opt/Firebird/Firebird_4_x64"), oldPort);
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    // The old server is disabled because the conversion succeeded: no mark.
    EXPECT_EQ(Service(fb3_->serviceName()).StartType, TJclServiceStartType::sstDisabled);
    EXPECT_FALSE(T_RegWin::Exists(keys + fb3_->serviceName() + "\\" + TFirebirdItem::kFailedRunMark));
    EXPECT_FALSE(LoggedStart("Info: TFirebirdItem.ServiceStart: Запуск службы " + kNewService + " попытка"));
    const std::string summary = Summary();
    EXPECT_NE(summary.find(kConvert + " успешно завершена\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Служба Firebird Server - V4vok для работы Firebird 4.0.11.33637, установленная ранее, "
                           "работает через порт " +
                           oldPort + "\r\n"),
              std::string::npos)
        << summary;
}

// A server of the new version that the administrator disabled: the run stops
// at its pre-checks, before it stops or renames anything, and says which
// service and what to do. Done as it says, the conversion goes through.
TEST_F(ConversionMachine, ANewServerDisabledByHandStopsTheRunBeforeAnythingChanges_Relabelled4) {
    InstalledFbService fb4("Firebird_4_x64", "", false);
    ASSERT_TRUE(T_Service::ServiceStartTypeSet(fb4.serviceName(), TJclServiceStartType::sstDisabled));
    const std::string conf4 = ReadBytes(fb4.kitDir() + "/firebird.conf");
    PlaceDatabase();
    ASSERT_NO_FATAL_FAILURE(AttachKeeperService());
    const std::string before = Inventory(Db(), SourcePort());

    EXPECT_EQ(Run({"FirebirdNum=4"}), 2);

    EXPECT_TRUE(StepLines().empty()) << LogText();
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: " + kConvert + " остановлена."));
    EXPECT_NE(LogText().find("Info: TDBConvertor.GetCanDoConvert: " + kConvert +
                             " недоступна. \r\nСлужба Firebird Server - V4vok отключена. Включите ее в окне "
                             "\"Настройка Firebird\" или в диспетчере служб: тип запуска \"Автоматически\" или "
                             "\"Вручную\". \r\n"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(DataFiles(), std::vector<std::string>{fs::path(Db()).filename().string()});
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    EXPECT_EQ(Service(kKeeperService).State, TJclServiceState::ssRunning);
    EXPECT_FALSE(LoggedStart("Info: TDBSysInfo.ProcessDisconnect"));
    const TServiceRec fresh = Service(fb4.serviceName());
    EXPECT_EQ(fresh.State, TJclServiceState::ssStopped);
    EXPECT_EQ(fresh.StartType, TJclServiceStartType::sstDisabled);
    EXPECT_EQ(ReadBytes(fb4.kitDir() + "/firebird.conf"), conf4);
    EXPECT_FALSE(fs::exists(programDir_ + "dbconvertor.journal"));

    ASSERT_TRUE(T_Service::ServiceStartTypeSet(fb4.serviceName(), TJclServiceStartType::sstDemand));
    EXPECT_EQ(Run({"FirebirdNum=4"}), 0) << Summary();
    EXPECT_EQ(Service(fb4.serviceName()).State, TJclServiceState::ssRunning);
    EXPECT_EQ(PortOf(fb4.kitDir()), std::to_string(SourcePort()));
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    EXPECT_EQ(Service(kKeeperService).State, TJclServiceState::ssRunning);
}

TEST_F(ConversionMachine, AKitWithAWrongChecksumStopsTheRunAtStepOne) {
    kits_->WrongChecksum("firebird_4_x64.zip", "12345");
    PlaceDatabase();
    const std::string before = Inventory(Db(), SourcePort());
    const std::string sourceBytes = ReadBytes(Db());

    EXPECT_EQ(Run({"FirebirdNum=4"}), 2);

    EXPECT_GE(kits_->Hits("firebird_4_x64.zip"), 1);
    EXPECT_EQ(StepLines(), (std::vector<std::string>{"1. Проверка версии и установка Firebird",
                                                      "7. Восстановление БД \"Исходная\""}));
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: 1. Проверка версии и установка Firebird"));
    EXPECT_TRUE(LoggedStart("Error: TDBConvertor.FirebirdInst: Ошибка установки Firebird версии 4"));
    // The fetch's failure is an error of the installation, not news.
    EXPECT_TRUE(LoggedStart("Error: TFirebird.ServiceInst: Загружен файл "));
    EXPECT_FALSE(LoggedStart("Info: TFirebird.ServiceInst: Загружен файл "));
    EXPECT_EQ(Service(kNewService).Name, "none");
    EXPECT_FALSE(fs::exists(Root() + "opt/Firebird/Firebird_4_x64/firebird.conf"));
    // Nothing was renamed, so nothing was put back, and no error was made up for it.
    EXPECT_FALSE(LoggedStart("Error: TDBConvertor.DBWorkRevert"));

    EXPECT_EQ(DatabasePagesDiffer(sourceBytes, ReadBytes(Db())), "");
    EXPECT_EQ(DataFiles(), std::vector<std::string>{fs::path(Db()).filename().string()});
    EXPECT_EQ(Inventory(Db(), SourcePort()), before);
    EXPECT_EQ(Service(fb3_->serviceName()).State, TJclServiceState::ssRunning);
    EXPECT_EQ(PortOf(fb3_->kitDir()), std::to_string(SourcePort()));
    const std::string summary = Summary();
    // The installation's own reason, and no client that was not installed.
    EXPECT_NE(summary.find(kConvert + " завершена с ошибкой\r\n" +
                           "Ошибка на шаге 1. Проверка версии и установка Firebird\r\n" +
                           "Ошибка установки Firebird версии 4\r\n" + "Загружен файл " + programDir_ +
                           "Temp/firebird_4_x64.zip, но CRC32 не совпадает("),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Ошибка копирования дистрибутива Firebird в " + Root() +
                           "opt/Firebird/Firebird_4_x64/\r\n" + "Исходная БД не перемещалась, она в файле " + Db() +
                           "\r\n"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("Клиент Firebird"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Старая служба Firebird Firebird Server - DefaultInstance оставлена без изменения\r\n" +
                           std::string("Новая служба Firebird 4 не найдена\r\n")),
              std::string::npos)
        << summary;
}

} // namespace
