// The pre-checks of a run and the unattended start they refuse.
#include "converter/run/TDBConvertor.h"
#include "framework/steps/HeadlessMainThread.h"
#include "tests/converter/ConverterFixture.h"

#include <filesystem>

namespace {

// Facts handed to CheckReasons, and the whole text it must give. Every reason in these cases ends
// in " \r\n" and follows the one before it.
struct CheckCase {
    const char* name;
    TConvertFacts facts;
    std::string reasons;
};

// Facts that pass every check: connected, administrator rights, Firebird 3 to 3, a 100 MB file and
// 250 MB free on D:. The free space is exactly 2.5 times the file, and the ExactlyEnoughSpace case
// shows that this still passes. Fields left unset keep their defaults, which raise no reason, as
// the Ready case shows.
TConvertFacts Ready() {
    TConvertFacts f;
    f.connected = true;
    f.sourceCaption = "Исходная";
    f.sourceFile = "D:\\Data\\base.fdb";
    f.admin = true;
    f.fbNumOld = 3;
    f.fbNumNew = 3;
    f.fileSize = 100 * 1048576LL;
    f.freeSpace = 250 * 1048576LL;
    f.newDrive = "D:";
    return f;
}

// Copies Ready and applies one change, so a case differs from passing facts only in what its
// lambda sets.
template <typename Change>
TConvertFacts With(Change change) {
    // A fresh copy for each case, so one case's change never reaches another case.
    TConvertFacts f = Ready();
    change(f);
    return f;
}

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class PreChecks : public testing::TestWithParam<CheckCase> {};

} // namespace

// The whole text is compared, so the order of the reasons, their spacing and their line ends all
// count.
TEST_P(PreChecks, ReasonsInTheirOrder) { EXPECT_EQ(TDBConvertor::CheckReasons(GetParam().facts), GetParam().reasons); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PreChecks,
    testing::Values(
        CheckCase{"Ready", Ready(), ""},
        CheckCase{"NotConnected", With([](auto& f) { f.connected = false; }),
                  "Нет подключения к БД \"Исходная\". \r\n"},
        // Not connected because the file is not there: it says so, and where.
        CheckCase{"TheFileIsMissing",
                  With([](auto& f) {
                      // A failed connection with no file adds a second line that names the file's
                      // path.
                      f.connected = false;
                      f.sourceFileExists = false;
                  }),
                  "Нет подключения к БД \"Исходная\". \r\nФайл БД D:\\Data\\base.fdb не найден. \r\n"},
        CheckCase{"NoDatabaseChosen",
                  With([](auto& f) {
                      // With no file name the second line names the list, tovan.xml, instead of a
                      // file.
                      f.connected = false;
                      f.sourceFile.clear();
                  }),
                  "Нет подключения к БД \"Исходная\". \r\nБД не выбрана: в списке баз данных tovan.xml нет ни "
                  "заданной, ни последней активной БД. \r\n"},
        // Why no database was taken, when the list says more than the plain case.
        CheckCase{"AnAliasNotInTheList",
                  With([](auto& f) {
                      // A reason given in noSourceReason takes the place of the plain "no database
                      // chosen" line.
                      f.connected = false;
                      f.sourceFile.clear();
                      f.noSourceReason = "БД не выбрана: в списке нет БД с алиасом \"Касса\".";
                  }),
                  "Нет подключения к БД \"Исходная\". \r\nБД не выбрана: в списке нет БД с алиасом \"Касса\". \r\n"},
        CheckCase{"NoAdministratorRights", With([](auto& f) { f.admin = false; }), "Нет прав администратора. \r\n"},
        CheckCase{"Downgrade", With([](auto& f) { f.fbNumNew = 2; }),
                  "Конвертация базы с Firebird версии 3 на младшую версию Firebird 2 запрещена. \r\n"},
        CheckCase{"UpgradeAndTargetZeroAreFine", With([](auto& f) { f.fbNumNew = 0; }), ""},
        // 10 GB need 25 GB; 20 GB free is not enough.
        CheckCase{"NotEnoughSpace",
                  With([](auto& f) {
                      // A 10 GiB file is 10240 M, and 2.5 times that is 25600 M needed. 20 GiB is
                      // 20480 M, less than that, so the run is refused, with both figures in M.
                      f.fileSize = 10LL << 30;
                      f.freeSpace = 20LL << 30;
                  }),
                  "Недостаточно свободного места на диске D: для создания резервной копии базы данных. \r\n"
                  "Требуется 25600 M, имеется 20480 M. \r\n"},
        CheckCase{"ExactlyEnoughSpace", With([](auto& f) { f.freeSpace = 250 * 1048576LL; }), ""},
        CheckCase{"UnloadedMarkersBlockNothing",
                  With([](auto& f) {
                      // As the case names have it, -2 and -3 are markers; with either in both
                      // fields, no space reason is given.
                      f.fileSize = -2;
                      f.freeSpace = -2;
                  }),
                  ""},
        CheckCase{"NoFileNameMarkers",
                  With([](auto& f) {
                      // The same holds for -3 as for -2: nothing is refused for space.
                      f.fileSize = -3;
                      f.freeSpace = -3;
                  }),
                  ""},
        CheckCase{"ArchaicServer", With([](auto& f) { f.archaicVersion = "2.5.2.26540"; }),
                  "Используется устарешая версия Firebird 2.5.2.26540\r\nТребуется заменить Firebird на версию "
                  "2.5.7\r\nДистрибутив \\\\tovan\\distrib\\Firebird\\Firebird-2.5.7.27050_0_x64.exe"},
        // Disabled by hand or by another program (a failed run's is enabled by the run).
        CheckCase{"ANewServerDisabled",
                  With([](auto& f) {
                      // A disabled new server is named, together with the two places where it can
                      // be enabled.
                      f.fbNumNew = 4;
                      f.disabledNewServer = "Firebird Server - V4vok";
                  }),
                  "Служба Firebird Server - V4vok отключена. Включите ее в окне \"Настройка Firebird\" или в "
                  "диспетчере служб: тип запуска \"Автоматически\" или \"Вручную\". \r\n"},
        // Why it did not connect, in the program's words.
        CheckCase{"NotConnectedWithItsReason",
                  With([](auto& f) {
                      // The connect error follows the "no connection" line on a line of its own
                      // and gets the same " \r\n" ending.
                      f.connected = false;
                      f.connectError = "На порту 3050 не работает сервер Firebird";
                  }),
                  "Нет подключения к БД \"Исходная\". \r\nНа порту 3050 не работает сервер Firebird \r\n"},
        // A pending run's journal says where the database is and what to do:
        // a missing file or a failed connection follows from it.
        CheckCase{"AnInterruptedRunIsPending",
                  With([](auto& f) {
                      // A pending journal's text is the only reason given. The missing file and
                      // the failed connection set in this case add nothing.
                      f.connected = false;
                      f.sourceFileExists = false;
                      f.pendingJournal = "Найден журнал незавершенной операции J, новая операция не начинается\r\n"
                                         "Папка D:\\Data\\ недоступна.";
                  }),
                  "Найден журнал незавершенной операции J, новая операция не начинается\r\nПапка D:\\Data\\ "
                  "недоступна. \r\n"},
        // gfix and gbak could not be handed the name; it is shown on one line.
        CheckCase{"ALineBreakInTheName",
                  With([](auto& f) {
                      // CR and LF in the name come out as the two characters \r and \n. The text
                      // after them stays on the same line, so it cannot start a log line of its
                      // own.
                      f.sourceFile = "D:\\Data\rLF\n13.12.2026 10:00:00 forged\\base.fdb";
                      f.newDrive = "D:";
                  }),
                  "В имени файла БД D:\\Data\\rLF\\n13.12.2026 10:00:00 forged\\base.fdb есть перевод строки (CR "
                  "или LF): программы gfix и gbak не могут получить такое имя. Переименуйте папку или файл БД и "
                  "укажите программам новое имя. \r\n"},
        CheckCase{"AMissingFileNamedOnOneLine",
                  With([](auto& f) {
                      f.connected = false;
                      f.sourceFileExists = false;
                      f.sourceFile = "D:\\Data\u2028base.fdb";
                  }),
                  "Нет подключения к БД \"Исходная\". \r\nФайл БД D:\\Data\\u2028base.fdb не найден. \r\n"},
        // Other databases of the list on the servers a conversion moves:
        // each named (alias and file on one line), with what would befall
        // them and what to do.
        CheckCase{"AnotherDatabaseOnTheSourcesServer",
                  With([](auto& f) {
                      // The true flag marks the source's own server. An entry with no alias is
                      // named by its file alone, and its entries are joined with ", " ahead of one
                      // closing sentence.
                      f.fbNumNew = 4;
                      f.sharedServers = {{true,
                                          "Firebird Server - DefaultInstance",
                                          "3051",
                                          {{"Бухгалтерия", "127.0.0.1", "3051", "3.0", "D:\\Data\\buh.fdb"},
                                           {"", "127.0.0.1", "3051", "3.0", "D:\\Data\\old.fdb"}}}};
                  }),
                  "На сервере Firebird (служба Firebird Server - DefaultInstance, порт 3051), где работает исходная "
                  "БД, работают и другие БД из списка tovan.xml: \"Бухгалтерия\" (файл D:\\Data\\buh.fdb), файл "
                  "D:\\Data\\old.fdb. В конце конвертации этот сервер будет остановлен и отключен, а его порт займет "
                  "сервер Firebird 4, который не открывает БД прежней версии: эти БД останутся без сервера. "
                  "Перенесите их на другой сервер Firebird или переведите на Firebird 4 вручную (например, "
                  "программой gbak), затем повторите запуск. \r\n"},
        CheckCase{"OtherDatabasesOnBothServersOnOneLineEach",
                  With([](auto& f) {
                      // With an empty service name, only the port is given in the parentheses. The
                      // false entry is the new server, with wording of its own. Newlines in the
                      // alias and in the file are escaped here as well.
                      f.fbNumNew = 4;
                      f.sharedServers = {
                          {true, "", "3050", {{"Склад\n2", "127.0.0.1", "3050", "3.0", "D:\\Data\r\\sklad2.fdb"}}},
                          {false,
                           "Firebird Server - V4vok",
                           "3060",
                           {{"Четыре", "127.0.0.1", "3060", "4.0", "D:\\Data\\four.fdb"}}}};
                  }),
                  "На сервере Firebird (порт 3050), где работает исходная БД, работают и другие БД из списка "
                  "tovan.xml: \"Склад\\n2\" (файл D:\\Data\\r\\sklad2.fdb). В конце конвертации этот сервер будет "
                  "остановлен и отключен, а его порт займет сервер Firebird 4, который не открывает БД прежней "
                  "версии: эти БД останутся без сервера. Перенесите их на другой сервер Firebird или переведите на "
                  "Firebird 4 вручную (например, программой gbak), затем повторите запуск. \r\n"
                  "На сервере Firebird 4 (служба Firebird Server - V4vok, порт 3060), который примет новую БД, "
                  "работают другие БД из списка tovan.xml: \"Четыре\" (файл D:\\Data\\four.fdb). Конвертация переведет "
                  "этот сервер на другой порт, и на порту 3060 эти БД останутся без сервера. Перенесите их на "
                  "другой сервер Firebird, затем повторите запуск. \r\n"},
        CheckCase{"TheListCouldNotBeRead",
                  With([](auto& f) {
                      // An unread list refuses a run to Firebird 4 and names the list's path,
                      // since the shared-port check cannot be made.
                      f.fbNumNew = 4;
                      f.unreadList = "D:\\Tovan\\tovan.xml";
                  }),
                  "Список баз данных D:\\Tovan\\tovan.xml не прочитан: нельзя проверить, не работают ли через "
                  "порты, которые займет конвертация, другие БД. Исправьте список и повторите запуск. \r\n"},
        // A database of several files: the files, why, and what to do first.
        CheckCase{"ASecondaryFile",
                  With([](auto& f) {
                      // Each other file is a path, then 0 for a secondary file or the shadow's
                      // number, then a third value that never shows in the text.
                      f.otherFiles = {{"D:\\Data\\base.fd2", 0, 16384}};
                  }),
                  "БД D:\\Data\\base.fdb хранится не в одном файле: вторичный файл D:\\Data\\base.fd2. Программа "
                  "работает только с БД из одного файла: копия основного файла ссылалась бы на эти файлы исходной "
                  "БД, и программы gfix и gbak открыли бы их на запись. Сделайте БД однофайловой вручную: например, "
                  "сохраните ее программой gbak и восстановите в один файл. Затем повторите запуск. \r\n"},
        CheckCase{"AShadow",
                  With([](auto& f) {
                      // Shadow 1 gets the DROP SHADOW advice in place of the gbak advice.
                      f.otherFiles = {{"D:\\Shadow\\base.shd", 1, 16384}};
                  }),
                  "БД D:\\Data\\base.fdb хранится не в одном файле: теневая копия (shadow) 1 в файле "
                  "D:\\Shadow\\base.shd. Программа работает только с БД из одного файла: копия основного файла "
                  "ссылалась бы на эти файлы исходной БД, и программы gfix и gbak открыли бы их на запись. Удалите "
                  "теневую копию командой DROP SHADOW 1 (после операции ее можно создать снова). Затем повторите "
                  "запуск. \r\n"},
        CheckCase{"SecondaryFilesAndTwoShadowsOnOneLineEach",
                  With([](auto& f) {
                      // Secondary files are joined by ", ". Shadows are grouped by number, with
                      // two files under shadow 2, and groups are split by "; ". One DROP SHADOW
                      // goes for each distinct number, and both kinds of advice are given.
                      f.otherFiles = {{"D:\\Data\\base.fd2", 0, 1},
                                      {"D:\\Data\\base\n.fd3", 0, 1},
                                      {"D:\\S\\one.shd", 1, 1},
                                      {"D:\\S\\two.shd", 2, 1},
                                      {"D:\\S\\two.sh2", 2, -2}};
                  }),
                  "БД D:\\Data\\base.fdb хранится не в одном файле: вторичные файлы D:\\Data\\base.fd2, "
                  "D:\\Data\\base\\n.fd3; теневая копия (shadow) 1 в файле D:\\S\\one.shd; теневая копия (shadow) "
                  "2 в файлах D:\\S\\two.shd, D:\\S\\two.sh2. Программа работает только с БД из одного файла: "
                  "копия основного файла ссылалась бы на эти файлы исходной БД, и программы gfix и gbak открыли бы "
                  "их на запись. Сделайте БД однофайловой вручную: например, сохраните ее программой gbak и "
                  "восстановите в один файл. Удалите теневые копии командами DROP SHADOW 1, DROP SHADOW 2 (после "
                  "операции их можно создать снова). Затем повторите запуск. \r\n"},
        CheckCase{"AllAtOnce",
                  With([](auto& f) {
                      // The reasons come in a fixed order: connection, rights, version, space. A 3
                      // MB file needs 7.5 M, which is shown as 7 M.
                      f.connected = false;
                      f.admin = false;
                      f.fbNumNew = 2;
                      f.fileSize = 3 * 1048576LL;
                      f.freeSpace = 1048576LL;
                  }),
                  "Нет подключения к БД \"Исходная\". \r\nНет прав администратора. \r\n"
                  "Конвертация базы с Firebird версии 3 на младшую версию Firebird 2 запрещена. \r\n"
                  "Недостаточно свободного места на диске D: для создания резервной копии базы данных. \r\n"
                  "Требуется 7 M, имеется 1 M. \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
// Runs against the converter fixture, with its list file, its log and its parameters.
class ConvertorTest : public ConverterTest {};
} // namespace

// Without a source database the run is refused and its reason logged.
TEST_F(ConvertorTest, WithoutASourceTheRunIsNotAvailable) {
    // No list is written, so no source database can be chosen.
    MakeParam();
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    // Before lIsReady is set the answer is false, and no message is checked at that point.
    EXPECT_FALSE(convertor.CanDoConvert()); // not ready while loading
    convertor.lIsReady = true;
    EXPECT_FALSE(convertor.CanDoConvert());
    const std::string text = "Оптимизация БД (B/R) недоступна. \r\nНет подключения к БД \"Исходная\". \r\n"
                             "БД не выбрана: в списке баз данных tovan.xml нет ни заданной, ни последней активной БД. "
                             "\r\n";
    EXPECT_EQ(convertor.cMsg, text);
    EXPECT_TRUE(LoggedText("Info: TDBConvertor.GetCanDoConvert: " + text));
}

// The pre-checks read the list as it is now: another database on the
// source's port refuses a conversion, not an optimisation, and an entry
// that names the source's own file is no other database.
TEST_F(ConvertorTest, AConversionIsRefusedWhileTheListServesAnotherDatabaseOnTheSourcesPort) {
    // A file that exists but holds no database, so the run is refused in every pass below. Only
    // the shared-server reason varies between the passes.
    const std::string data = Root() + "db/";
    std::filesystem::create_directories(data);
    testsupport::WriteBytes(data + "main.fdb", "not a database");
    // "same" spells the source's file through "./" on port 01 of localhost, so it is the source
    // itself. "far" is on port 2. "buh" has no host and uses port 1, so it is the other database.
    // "bad" has a port that cannot be read.
    WriteList(Base("main", data + "main.fdb", "127.0.0.1/1", "WasLast=\"1\"") +
              Base("same", data + "./main.fdb", "localhost/01") + Base("far", data + "far.fdb", "127.0.0.1/2") +
              Base("buh", data + "buh.fdb", "/1") + Base("bad", data + "bad.fdb", "127.0.0.1/1:x"));
    // Only "buh" is named, on port 1.
    const std::string shared = "На сервере Firebird (порт 1), где работает исходная БД, работают и другие БД из списка "
                               "tovan.xml: \"buh\" (файл " + data + "buh.fdb). ";
    struct {
        std::vector<std::string> args;
        bool refused;
    } cases[] = {{{}, false}, {{"FirebirdNum=3"}, false}, {{"FirebirdNum=4"}, true}};
    for (const auto& c : cases) {
        // Each pass reads the parameters and the list anew.
        MakeParam(c.args);
        TDBConvertor convertor(nullptr, nullptr, nullptr);
        convertor.lIsReady = true;
        EXPECT_FALSE(convertor.CanDoConvert()); // the file is no database
        EXPECT_EQ(convertor.cMsg.find(shared) != std::string::npos, c.refused) << convertor.cMsg;
    }
    // The unreadable port is logged as an error, and "bad" takes no part in the check.
    EXPECT_TRUE(Logged("Error: DatabaseList.ReadAll: Некорректный порт 1:x в " + ListFile() + " для bad"));
}

TEST_F(ConvertorTest, OneRunPerProgramStart) {
    MakeParam({"FirebirdNum=4"});
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    convertor.lIsReady = true;
    // With FirebirdNum=4 the operation is named a conversion.
    EXPECT_EQ(convertor.cOperName(), "Конвертация БД");
    convertor.iStatus_id = TDBConvertor::kFinished;
    EXPECT_FALSE(convertor.CanDoConvert());
    // With the convertor's own FBNumNew not yet set, the finished message speaks of optimisation,
    // even though the parameters say 4.
    EXPECT_EQ(convertor.cMsg, "Оптимизация БД (B/R) успешно завершена"); // started runs compare their own versions
    // Once FBNumNew is 4 the failure message speaks of conversion, and the run still cannot start
    // again.
    convertor.FBNumNew = 4;
    convertor.iStatus_id = TDBConvertor::kFailed;
    EXPECT_FALSE(convertor.CanDoConvert());
    EXPECT_EQ(convertor.cMsg, "Конвертация БД завершена с ошибкой");
}

// The unattended run refused by the pre-checks touches nothing and reports failure.
TEST_F(ConvertorTest, AnUnattendedRunThatIsRefusedStopsAtOnce) {
    // The list names a file that is no database, so the pre-checks refuse it.
    WriteList(Base("main", root_.path() + "/db/main.fdb", "127.0.0.1/1", "WasLast=\"1\""));
    std::filesystem::create_directories(root_.path() + "/db");
    testsupport::WriteBytes(root_.path() + "/db/main.fdb", "not a database");
    MakeParam();
    // The unattended run fails before any step, and no "---" separator is logged.
    EXPECT_FALSE(TDBConvertor::RunDoDBConvert());
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) остановлена."));
    EXPECT_TRUE(LoggedStarting("Info: TDBConvertor.DoDBConvert: ---").empty());
    // The file's bytes are unchanged, and no renamed copy main_.fdb is made.
    EXPECT_EQ(testsupport::ReadBytes(root_.path() + "/db/main.fdb"), "not a database");
    EXPECT_FALSE(std::filesystem::exists(root_.path() + "/db/main_.fdb"));
}

// A run started from the window is not checked again; without a source it
// fails in step 2, skips the rest and still runs the final step.
TEST_F(ConvertorTest, AFailedStepSkipsTheRestButTheFinalStepRuns) {
    MakeParam();
    HeadlessMainThread mainThread;
    int shown = 0;
    // The second argument counts how often the window is called; the main thread stands in for the
    // window's thread.
    TDBConvertor convertor(nullptr, [&] { ++shown; }, &mainThread);
    convertor.lIsReady = true;
    // Starts the run on a worker without checking again, even though there is no source.
    convertor.DoDBConvert();
    // Pumped until the worker is done, so that a call more or less fails the
    // count below instead of leaving the worker waiting for the pump.
    mainThread.PumpUntil([&] { return !convertor.IsWorkerRunning(); }, std::chrono::milliseconds(20));
    // Joined only after the pump sees the worker done, so the join cannot wait on a pump that has
    // stopped.
    convertor.JoinWorker();
    // The start, steps 1, 2 and 7, the end and the summary each call the window.
    EXPECT_EQ(shown, 6);
    EXPECT_EQ(convertor.iStatus_id, TDBConvertor::kFailed);
    EXPECT_TRUE(convertor.lError);
    // The run ends on step 7, the final step, which runs after step 2 fails.
    EXPECT_EQ(convertor.iStepNum, 7);
    const std::vector<std::string> steps = LoggedStarting("Info: TDBConvertor.DoDBConvert: ");
    const std::string head = "Info: TDBConvertor.DoDBConvert: ";
    // The versions, a separator of 64 dashes, the start, steps 1, 2 and 7, and a closing
    // separator; steps 3 to 6 are skipped.
    const std::vector<std::string> expected = {head + "FBNumOld=0, FBNumNew=0",
                                               head + std::string(64, '-'),
                                               head + "Оптимизация БД (B/R). Старт",
                                               head + "1. Проверка версии и установка Firebird",
                                               head + "2. Переименование БД, копирование БД",
                                               head + "7. Восстановление БД \"Исходная\"",
                                               head + std::string(64, '-')};
    ASSERT_GE(steps.size(), expected.size());
    // Only the first seven lines with this prefix are compared; lines after them may follow.
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 7), expected);
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: 2. Переименование БД, копирование БД"));
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: 7. Восстановление БД \"Исходная\""));
    // The failure summary is logged exactly once.
    EXPECT_EQ(LoggedStarting("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) завершена с ошибкой").size(), 1u);
    // When the run has ended, the convertor is no longer in process.
    EXPECT_FALSE(convertor.InProcess);
}
