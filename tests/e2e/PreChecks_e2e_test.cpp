// `dbconvertor /RUN` refused by its pre-checks, before anything is touched:
// each refusal says why in the program's words, so that the administrator
// knows what to do. A database the server cannot open, one whose name the
// command files of gfix and gbak cannot carry, one whose interrupted run
// waits for its folder, conversions that would leave other databases of the
// list without a server; and the command line: values the program cannot
// read, an alias not in the list, a signal while the run waits its delay,
// and an argument the program does not know.
#include "converter/run/RunJournal.h"
#include "converter/run/TDBConvertor.h"
#include "tests/e2e/ConversionMachine.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FileBytes.h"
#include "tests/support/InstalledFbService.h"

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string kOptimize = TDBConvertor::kOptimizeName;
const std::string kConvert = TDBConvertor::kConvertName;

// What a refused run must leave as it found: the servers' states, start
// types and ports, the files, no server installed and no journal.
struct MachineState {
    TServiceRec source;
    std::string sourcePort;
    std::vector<std::string> files;
    std::vector<std::string> bytes;
};

class RefusedRun : public ConversionMachine {
protected:
    MachineState Now(const std::vector<std::string>& files) const {
        MachineState state{Service(fb3_->serviceName()), ConfPort(fb3_->kitDir()), DataFiles(), {}};
        for (const std::string& file : files)
            state.bytes.push_back(ReadBytes(file));
        return state;
    }
    void ExpectUnchanged(const MachineState& before, const std::vector<std::string>& files) const {
        const MachineState now = Now(files);
        EXPECT_EQ(now.source.State, before.source.State);
        EXPECT_EQ(now.source.StartType, before.source.StartType);
        EXPECT_EQ(now.sourcePort, before.sourcePort);
        EXPECT_EQ(now.files, before.files);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(DatabasePagesDiffer(before.bytes[i], now.bytes[i]), "") << files[i];
        EXPECT_FALSE(fs::exists(programDir_ + "dbconvertor.journal"));
        EXPECT_FALSE(LoggedStart("Info: TFirebirdItem.SetPort:")) << LogText();
    }
    // The pre-checks' text of the refused run, as the log holds it.
    std::string Refusal(const std::string& operation = kOptimize) const {
        const std::string log = LogText();
        const std::string head = "Info: TDBConvertor.GetCanDoConvert: " + operation + " недоступна. \r\n";
        const size_t at = log.find(head);
        if (at == std::string::npos)
            return {};
        const size_t end = log.find("\r\nError: TDBConvertor.DoDBConvert: ", at);
        return log.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
    }
    void ExpectRefusedBeforeAnything(const std::string& operation = kOptimize) {
        EXPECT_TRUE(StepLines().empty()) << LogText();
        EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: " + operation + " остановлена."));
    }
};

// A database of an older Firebird than the server on its port (its header
// says structure 11): the refusal says so, not the client's English.
TEST_F(RefusedRun, ADatabaseOfAnOlderFirebirdIsRefusedInTheProgramsWords) {
    PlaceDatabase();
    std::string bytes = ReadBytes(Db());
    bytes[18] = 11;
    bytes[19] = static_cast<char>(0x80);
    WriteBytes(Db(), bytes);

    EXPECT_EQ(Run(), 2);

    ExpectRefusedBeforeAnything();
    const std::string refusal = Refusal();
    EXPECT_NE(refusal.find("Нет подключения к БД \"Исходная\". \r\nФайл БД " + Db() +
                           " создан другой версией Firebird (ODS 11.0): сервер Firebird 3.0.11.33637 на порту " +
                           std::to_string(SourcePort()) + " открывает только БД своей версии"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(refusal.find("unsupported"), std::string::npos) << refusal;
    EXPECT_EQ(DatabasePagesDiffer(bytes, ReadBytes(Db())), "");
}

// gfix and gbak get the database's name in a command file, which cannot
// carry a line break: a database whose folder name holds one is refused
// before it is renamed or copied, and the refusal shows the name on one line.
TEST_F(RefusedRun, ANameWithALineBreakIsRefusedBeforeAnythingIsTouched) {
    PlaceDatabase();
    const std::string folder = Root() + "data/Базы\r\nданных/";
    fs::create_directories(folder);
    const std::string file = folder + "Склад.fdb";
    fs::rename(Db(), file);
    ListDatabaseAt(file);
    const std::string bytes = ReadBytes(file);

    EXPECT_EQ(Run(), 2);

    ExpectRefusedBeforeAnything();
    EXPECT_NE(Refusal().find("В имени файла БД " + Root() + "data/Базы\\r\\nданных/Склад.fdb" +
                             " есть перевод строки (CR или LF): программы gfix и gbak не могут получить такое имя. "
                             "Переименуйте папку или файл БД и укажите программам новое имя. \r\n"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"Склад.fdb"});
    EXPECT_EQ(DatabasePagesDiffer(bytes, ReadBytes(file)), "");
    EXPECT_FALSE(fs::exists(programDir_ + "dbconvertor.journal"));
}

// The journal of an interrupted run whose database folder is away (a disk
// not mounted yet): the start keeps it and waits, and a new run is refused
// with the journal's own advice, not with "file not found".
TEST_F(RefusedRun, APendingRunWhoseFolderIsAwayIsNamedWithWhatToDo) {
    const std::string away = Root() + "away/";
    const std::string source = away + "Склад.fdb";
    ListDatabaseAt(source);
    RunJournalData journal;
    journal.run.operation = kOptimize;
    journal.run.started = "13.12.2026 01:02:03";
    journal.run.pid = 999999; // a program that is gone
    journal.run.source = source;
    journal.run.renamed = away + "Склад_.fdb";
    journal.run.clone = away + "Склад_clone.fdb";
    journal.run.fresh = away + "Склад_fix.fdb";
    journal.run.bad = away + "Склад_bad.fdb";
    journal.run.fbNumOld = journal.run.fbNumNew = 3;
    journal.actions.push_back({RunJournal::kRename, {{"from", source}, {"to", journal.run.renamed}}});
    const std::string journalFile = programDir_ + "dbconvertor.journal";
    WriteBytes(journalFile, RunJournal::ToText(journal));

    EXPECT_EQ(Run(), 2);

    ExpectRefusedBeforeAnything();
    const std::string refusal = Refusal();
    EXPECT_TRUE(refusal.starts_with("Найден журнал незавершенной операции " + journalFile +
                                    ", новая операция не начинается\r\nПапка " + away +
                                    " недоступна. Если это диск, который еще не подключен, подключите его"))
        << refusal;
    EXPECT_NE(refusal.find("исходная БД находится в ней в файле \"Склад_.fdb\""), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("не найден"), std::string::npos) << refusal;
    EXPECT_TRUE(fs::exists(journalFile));
}

using RefusedConversion = RefusedRun;

// Two databases of the list on one server: a conversion of one would stop
// and disable the server the other needs, and give its port to a server
// that cannot open it. It is refused naming the other database, nothing is
// installed or moved; an optimisation keeps the server and still runs.
TEST_F(RefusedConversion, AnotherDatabaseOnTheSourcesServerRefusesAConversionNotAnOptimisation_Relabelled4) {
    PlaceDatabase();
    const std::string other = Root() + "Бухгалтерия/Главная книга.fdb";
    fs::create_directories(Root() + "Бухгалтерия");
    fb3_->Isql("create database '" + fb3_->Address(other) + "';\ncommit;\n");
    ListAnother("Бухгалтерия", other, SourcePort());
    const std::vector<std::string> files{Db(), other};
    const MachineState before = Now(files);

    EXPECT_EQ(Run({"FirebirdNum=4"}), 2);

    ExpectRefusedBeforeAnything(kConvert);
    const std::string port = std::to_string(SourcePort());
    EXPECT_EQ(Refusal(kConvert),
              "На сервере Firebird (служба Firebird Server - DefaultInstance, порт " + port +
                  "), где работает исходная БД, работают и другие БД из списка tovan.xml: \"Бухгалтерия\" (файл " +
                  other +
                  "). В конце конвертации этот сервер будет остановлен и отключен, а его порт займет сервер Firebird "
                  "4, который не открывает БД прежней версии: эти БД останутся без сервера. Перенесите их на другой "
                  "сервер Firebird или переведите на Firebird 4 вручную (например, программой gbak), затем повторите "
                  "запуск. \r\n")
        << LogText();
    ExpectUnchanged(before, files);
    EXPECT_FALSE(fs::exists(Root() + "opt/Firebird/Firebird_4_x64"));
    EXPECT_EQ(kits_->Hits("firebird_4_x64.zip"), 0);

    const std::string inventory = Inventory(Db(), SourcePort());
    // The first run wrote its target into the INI file: the command line names the source's own.
    EXPECT_EQ(Run({"FirebirdNum=3"}), 0) << LogText();
    EXPECT_NE(Summary().find(kOptimize + " успешно завершена"), std::string::npos) << Summary();
    EXPECT_EQ(Inventory(Db(), SourcePort()), inventory);
    EXPECT_NO_THROW(Isql("select count(*) from rdb$database;\n", other, SourcePort()));
}

// The server of the new version is installed already and serves another
// database of the list on its own port: the conversion would move it off
// that port. It is refused naming that database, and the server stays.
TEST_F(RefusedConversion, TheNewServerServingAnotherDatabaseRefusesAConversion_Relabelled4) {
    InstalledFbService fb4("Firebird_4_x64");
    PlaceDatabase();
    const std::string other = Root() + "Четвертая/Склад 4.fdb";
    fs::create_directories(Root() + "Четвертая");
    fb4.Isql("create database '" + fb4.Address(other) + "';\ncommit;\n");
    // An alias with a line break in it is shown on one line.
    ListAnother("Склад&#10;4", other, fb4.port());
    const std::vector<std::string> files{Db(), other};
    const MachineState before = Now(files);
    const std::string conf4 = ConfPort(fb4.kitDir());

    EXPECT_EQ(Run({"FirebirdNum=4"}), 2);

    ExpectRefusedBeforeAnything(kConvert);
    const std::string port4 = std::to_string(fb4.port());
    EXPECT_EQ(Refusal(kConvert),
              "На сервере Firebird 4 (служба Firebird Server - V4vok, порт " + port4 +
                  "), который примет новую БД, работают другие БД из списка tovan.xml: \"Склад\\n4\" (файл " +
                  other + "). Конвертация переведет этот сервер на другой порт, и на порту " + port4 +
                  " эти БД останутся без сервера. Перенесите их на другой сервер Firebird, затем повторите запуск. "
                  "\r\n")
        << LogText();
    ExpectUnchanged(before, files);
    const TServiceRec fresh = Service(fb4.serviceName());
    EXPECT_EQ(fresh.State, TJclServiceState::ssRunning);
    EXPECT_EQ(fresh.StartType, TJclServiceStartType::sstAuto);
    EXPECT_EQ(ConfPort(fb4.kitDir()), conf4);
    EXPECT_NO_THROW(fb4.Isql("select count(*) from rdb$database;\n", other));
}

// Values the program cannot read refuse the run before anything is touched,
// each named with where it was given: read another way, a mistyped
// conversion ran as an optimisation, and a mistyped delay ran at once.
TEST_F(RefusedRun, ValuesThatCannotBeReadRefuseTheRunBeforeAnythingIsTouched) {
    PlaceDatabase();
    const std::string ini = programDir_ + "dbconvertor.ini";
    const MachineState before = Now({Db()});
    const std::string notAVersion = "не читается: версия Firebird должна начинаться с цифры (например, 3 или 4). \r\n";
    const std::string notADelay = "не читается: задержка задается целым числом секунд от 0 до 2147483. \r\n";
    const struct {
        std::vector<std::string> args;
        std::string ini; // empty: as the earlier runs left it
        std::string named;
    } rows[] = {
        {{"FirebirdNum=v4"}, "", "Значение \"v4\" параметра FirebirdNum (в командной строке) " + notAVersion},
        {{"timeout=abc"}, "", "Значение \"abc\" параметра timeout (в командной строке) " + notADelay},
        {{"timeout=2147484", "FirebirdNum=3"}, "",
         "Значение \"2147484\" параметра timeout (в командной строке) " + notADelay},
        {{}, "AliasBase=Склад\r\nFirebirdNum=v4\r\ntimeout=-1\r\n",
         "Значение \"v4\" параметра FirebirdNum (в файле " + ini + ") " + notAVersion + "Значение \"-1\" параметра " +
             "timeout (в файле " + ini + ") " + notADelay},
    };
    for (const auto& row : rows) {
        if (!row.ini.empty())
            WriteBytes(ini, row.ini);
        EXPECT_EQ(Run(row.args), 2) << row.named;
        const std::string refusal = "Error: unattended.Run: Операция не начата. \r\n" + row.named +
                                    "Исправьте значение и повторите запуск. \r\n";
        EXPECT_NE(LogText().find(refusal), std::string::npos) << refusal << LogText();
        EXPECT_TRUE(StepLines().empty()) << LogText();
        EXPECT_FALSE(LoggedStart("Info: TDBConvertor.GetCanDoConvert: ")) << LogText();
        ExpectUnchanged(before, {Db()});
        // The INI file written at the first start does not keep what it could not read.
        if (&row == &rows[0]) {
            EXPECT_NE(ReadBytes(ini).find("\r\nFirebirdNum=\r\n"), std::string::npos) << ReadBytes(ini);
        }
    }
}

// An alias that names no database of the list is refused naming it, and the
// aliases the list has, though another database is marked the last active.
TEST_F(RefusedRun, AnAliasNotInTheListIsNamedWithTheAliasesThereAre) {
    PlaceDatabase();
    ListAnother("Бухгалтерия", Root() + "Бухгалтерия/Главная книга.fdb", SourcePort());
    const MachineState before = Now({Db()});

    EXPECT_EQ(Run({"AliasBase=Касса"}), 2);

    ExpectRefusedBeforeAnything();
    EXPECT_EQ(Refusal(), "Нет подключения к БД \"Исходная\". \r\nБД не выбрана: в списке баз данных tovan.xml нет БД с "
                         "алиасом \"Касса\" (параметр AliasBase в командной строке). В списке есть: \"Склад\", "
                         "\"Бухгалтерия\". \r\n")
        << LogText();
    ExpectUnchanged(before, {Db()});
}

// SIGTERM while the run waits its delay ends the wait at once: the program
// exits as refused, the run not begun, instead of being killed by it.
TEST_F(RefusedRun, ASignalDuringTheDelayEndsTheWaitAndRefusesTheRun) {
    PlaceDatabase();
    const MachineState before = Now({Db()});
    Start({"timeout=600"});
    ASSERT_TRUE(WaitWhileRunning([&] { return Logged("Info: unattended.Run: Задержка перед операцией 600 с (параметр timeout)"); }))
        << LogText();

    ::kill(program_.pid(), SIGTERM);

    EXPECT_EQ(Finish(std::chrono::seconds(30)), 2);
    EXPECT_TRUE(Logged("Error: unattended.Run: Операция не начата: ожидание перед ней прервано сигналом SIGTERM"))
        << LogText();
    EXPECT_TRUE(StepLines().empty()) << LogText();
    ExpectUnchanged(before, {Db()});
}

// An argument the program does not know changes nothing, and says so: in the
// log and in the summary of the run, which goes on as without it.
TEST_F(ConversionMachine, AnArgumentTheProgramDoesNotKnowIsNamedInTheLogAndTheSummary) {
    PlaceDatabase();

    EXPECT_EQ(Run({"Alias=Склад"}), 0) << LogText();

    const std::string warning = "Параметр командной строки Alias=Склад программе неизвестен и не использован (известны "
                                "AliasBase, FirebirdNum, CLIENT_DEP_ID, timeout, /i=<файл настроек> и ключ /RUN)";
    EXPECT_TRUE(Logged("Warning: TParam.Create: " + warning)) << LogText();
    const std::string summary = Summary();
    EXPECT_NE(summary.find(kOptimize + " успешно завершена\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\r\n" + warning + "\r\n"), std::string::npos) << summary;
}

} // namespace
