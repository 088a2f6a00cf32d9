// The summary of a run: one row per outcome, and the facts it is built from.
#include "converter/run/TDBConvertor.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_Service.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/support/HelperProcess.h"

#include <filesystem>
#include <regex>

namespace {

// Every expected summary is kHead, then a body, then kTail. The head opens with a line break and a
// row of 86 stars, then the title line, then 86 dots. The tail has no line break after it, so each
// body line carries its own CRLF and the tail closes the text.
const std::string kHead = "\r\n" + std::string(86, '*') + "\r\n***  Summary\r\n" + std::string(86, '.') + "\r\n";
const std::string kTail = std::string(86, '*');
// The closing services line when every stopped service runs again. kNotStarted replaces it when
// servicesStarted is false or servicesNotRunning names a service, as
// AStartedServiceStoppedAgainBeforeTheEnd shows.
const std::string kStarted = "Все остановленные службы запущены\r\n";
const std::string kNotStarted = "Возникли проблемы с запуском остановленных служб.\r\n";
// The operation name opens the outcome line, e.g. kConvert + " успешно завершена". The
// optimisation cases swap in kOptimize and also set optimize.
const std::string kConvert = "Конвертация БД";
const std::string kOptimize = "Оптимизация БД (B/R)";

// The leading true marks the server as present. ServersNotFound passes false and gets a "не
// найдена" line built from fbNum alone. The other flags keep their defaults, which the cases treat
// as installed and running.
TSummaryServer Server(int fbNum, const std::string& name, const std::string& version, const std::string& port,
                      const std::string& folder) {
    return {true, fbNum, name, version, port, folder};
}

// A conversion 3 -> 4 of D:\Data\base.fdb.
TSummaryFacts Facts() {
    // The common ground of every case: names and servers only, with no outcome flag set. Each case
    // then sets the flags that describe how its run ended.
    TSummaryFacts f;
    f.operName = kConvert;
    f.work = "D:\\Data\\base.fdb";
    f.renamed = "D:\\Data\\base_.fdb";
    f.bad = "D:\\Data\\base_bad.fdb";
    f.optimize = false;
    // The new server is reported on 3050 and the old one on 3051. A placed database reads as the
    // new server having taken the port and the old one having moved.
    f.newServer = Server(4, "Firebird Server - V4vok", "4.0.5.3140", "3050", "C:\\Program Files\\Firebird\\Firebird_4_x64\\");
    f.oldServer = Server(3, "Firebird Server - DefaultInstance", "3.0.11.33637", "3051",
                         "C:\\Program Files\\Firebird\\Firebird_3_x64\\");
    f.clientFolder = "C:\\Tovan\\Firebird\\firebird_4_client\\";
    f.systemClientVersion = "4.0.5.3140";
    f.systemClientSet = true;
    f.servicesStarted = true;
    return f;
}

// The new database in place, the source kept.
TSummaryFacts Placed() {
    // The stamped bak name follows the KeptName pattern checked below: the base name,
    // _YYYYMMDD_HHMMSS, then the extension.
    TSummaryFacts f = Facts();
    f.finished = f.revert = f.placed = f.bakExists = f.workExists = true;
    f.bak = "D:\\Data\\base_20240131_235959.fdb";
    return f;
}

// f is taken by value, so each case changes its own copy of Facts() or Placed() and no case leaks
// into another.
template <typename Change>
TSummaryFacts With(TSummaryFacts f, Change change) {
    change(f);
    return f;
}

// The server lines: the new server, its folder, the old server moved or kept,
// the clients.
const std::string kNewServerRuns = "Установлена новая служба Firebird Server - V4vok для работы Firebird 4.0.5.3140, "
                                   "которая работает через порт 3050\r\n";
const std::string kNewFolder = "Файлы сервера размещаются в папке C:\\Program Files\\Firebird\\Firebird_4_x64\\\r\n";
const std::string kOldMoved =
    "Старая служба Firebird Server - DefaultInstance для работы Firebird 3.0.11.33637 изменила порт на 3051\r\n";
const std::string kOldKept = "Старая служба Firebird Firebird Server - DefaultInstance оставлена без изменения\r\n";
const std::string kClients = "Клиент Firebird установлен в папку C:\\Tovan\\Firebird\\firebird_4_client\\\r\n"
                             "Системный клиент Firebird заменен на версию 4.0.5.3140\r\n";
// The order when the new database is in place: new server, its folder, the old server that moved,
// then the clients. The cases pair BlockS with placed facts.
std::string BlockS(const std::string& newServer = kNewServerRuns) {
    return newServer + kNewFolder + kOldMoved + kClients;
}
// The order when the database is not in place: the unchanged old server comes first. The parameter
// lets a case swap only the new-server line.
std::string BlockK(const std::string& newServer = kNewServerRuns) {
    return kOldKept + newServer + kNewFolder + kClients;
}
const std::string kBlockS = BlockS();
const std::string kBlockK = BlockK();
// Leads the body in every case that leaves revert false, both placed and not placed.
const std::string kBroken = "БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\n";
const std::string kPlacedDone = kConvert + " успешно завершена\r\n" +
                                "Исходная БД заменена на новую и сохранена в файле D:\\Data\\base.fdb\r\n" +
                                "Сама исходная БД сохранена в файле D:\\Data\\base_20240131_235959.fdb\r\n";
// Has no line end of its own. Cases add "\r\n", or ", ОДНАКО НЕ ПРОШЛО ТЕСТОВОЕ ПОДКЛЮЧЕНИЕ \r\n"
// when revert is false.
const std::string kRestored = "Исходная БД восстановлена из БД \"Переименованная\" в файл D:\\Data\\base.fdb";
const std::string kKeptNew =
    "Сама новая БД заменена сохранена в файле D:\\Data\\base_bad.fdb для дальнейшего исследования\r\n";
// Error texts begin with CRLF because the summary appends cError directly after "завершена с
// ошибкой" and adds its own CRLF after it.
const std::string kStepError = "\r\nОшибка запуска служб: Service=TovanKeeper Остановлена\r\n";
const std::string kGoneError = "\r\nОшибка запуска служб: Service=TovanKeeper не найдена в списке служб\r\n";
// Entries of servicesNotRunning have no CRLF; the summary ends each one with a line break of its
// own.
const std::string kGone = "Служба TovanKeeper не найдена в списке служб.";
const std::string kDisabled =
    "Служба SyncSvc отключена. Включите ее в диспетчере служб: тип запуска \"Автоматически\" или \"Вручную\".";

// name doubles as the gtest parameter name, given by the lambda at the end of the instantiation,
// and as the printed value in failure messages.
struct SummaryCase {
    const char* name;
    TSummaryFacts facts;
    std::string body; // between the head and the tail
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class SummaryOutcomes : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryOutcomes, ReportTheOutcome) {
    // An exact comparison, so any change in order, wording, spacing or line ends of the summary
    // fails the case it touches.
    EXPECT_EQ(TDBConvertor::SummaryText(GetParam().facts), kHead + GetParam().body + kTail);
}

INSTANTIATE_TEST_SUITE_P(
    Summary, SummaryOutcomes,
    testing::Values(
        SummaryCase{"OptimisationDone", With(Placed(), [](TSummaryFacts& f) {
                        // An optimisation reports no server or client block at all: the body goes
                        // straight from the file lines to kStarted.
                        f.operName = kOptimize;
                        f.optimize = true;
                    }),
                    kOptimize + " успешно завершена\r\n" +
                        "Исходная БД заменена на новую и сохранена в файле D:\\Data\\base.fdb\r\n" +
                        "Сама исходная БД сохранена в файле D:\\Data\\base_20240131_235959.fdb\r\n" + kStarted},
        SummaryCase{"ConversionDoneTheNewServerTookTheOldPort", Placed(),
                    kConvert + " успешно завершена\r\n" +
                        "Исходная БД заменена на новую и сохранена в файле D:\\Data\\base.fdb\r\n" +
                        "Сама исходная БД сохранена в файле D:\\Data\\base_20240131_235959.fdb\r\n" + kBlockS +
                        kStarted},
        // Only the renamed source kept its name: the new database is in place
        // all the same, and the report says where the old one still is.
        SummaryCase{"InPlaceButTheSourceKeptItsRenamedName", With(Placed(), [](TSummaryFacts& f) {
                        // Without bakExists the outcome turns into an error even though placed is
                        // set. The source is then named under its renamed base_.fdb with the
                        // stamped name it failed to get.
                        f.bakExists = false;
                    }),
                    kConvert + " завершена с ошибкой\r\n" +
                        "Исходная БД заменена на новую и сохранена в файле D:\\Data\\base.fdb\r\n" +
                        "Сама исходная БД осталась в файле D:\\Data\\base_.fdb, переименовать ее в "
                        "D:\\Data\\base_20240131_235959.fdb не удалось\r\n" +
                        kBlockS + kStarted},
        SummaryCase{"StepsDoneButTheNewDatabaseCouldNotTakeThePlace", With(Facts(), [](TSummaryFacts& f) {
                        // Finished and reverted but not placed: the source is restored, and the
                        // new database is named as working but left under the _bad name.
                        f.finished = f.revert = f.badExists = f.workExists = true;
                    }),
                    kConvert + " завершена с ошибкой\r\n" + kRestored + "\r\n" +
                        "Сама новая БД в рабочем состоянии, но не переименование в исзодную не получилось, "
                        "сохранена в файле D:\\Data\\base_bad.fdb для дальнейшего исследования\r\n" +
                        kBlockK + kStarted},
        SummaryCase{"InPlaceButItDoesNotConnect", With(Placed(), [](TSummaryFacts& f) {
                        // With revert false the broken line leads. cError follows the outcome, and
                        // the placed line gains the failed-connection warning while the block
                        // stays BlockS.
                        f.revert = false;
                        f.cError = "\r\nОшибка подключения БД \"Исходная\" D:\\Data\\base.fdb";
                    }),
                    kBroken + kConvert + " завершена с ошибкой\r\nОшибка подключения БД \"Исходная\" D:\\Data\\base.fdb\r\n" +
                        "Исходная БД заменена на новую и сохранена в файле D:\\Data\\base.fdb, ОДНАКО НЕ ПРОШЛО "
                        "ТЕСТОВОЕ ПОДКЛЮЧЕНИЕ \r\n" +
                        "Сама исходная БД сохранена в файле D:\\Data\\base_20240131_235959.fdb\r\n" + kBlockS +
                        kStarted},
        SummaryCase{"FailedAndTheSourceIsBack", With(Facts(), [](TSummaryFacts& f) {
                        // servicesStarted false switches the closing line to kNotStarted. cError's
                        // own leading CRLF puts it on a line of its own.
                        f.revert = f.badExists = f.workExists = true;
                        f.cError = kStepError;
                        f.servicesStarted = false;
                    }),
                    kConvert + " завершена с ошибкой" + kStepError + "\r\n" + kRestored + "\r\n" + kKeptNew +
                        kBlockK + kNotStarted},
        SummaryCase{"FailedAndTheSourceDoesNotConnect", With(Facts(), [](TSummaryFacts& f) {
                        // revert false with the work file present: the source is back but flagged
                        // as not connecting, and the body opens with kBroken.
                        f.workExists = f.badExists = true;
                    }),
                    kBroken + kConvert + " завершена с ошибкой\r\n" + kRestored +
                        ", ОДНАКО НЕ ПРОШЛО ТЕСТОВОЕ ПОДКЛЮЧЕНИЕ \r\n" + kKeptNew + kBlockK + kStarted},
        SummaryCase{"FailedAndTheSourceIsMissing", With(Facts(), [](TSummaryFacts& f) { f.badExists = true; }),
                    kBroken + kConvert + " завершена с ошибкой\r\n" +
                        "НЕ УДАЛОСЬ получить файл БД \"Переименованная\" D:\\Data\\base.fdb, СЕЙЧАС ПРИЛОЖЕНИЯ НЕ "
                        "МОГУТ РАБОТАТЬ С БАЗОЙ ДАННЫХ \r\n" +
                        kKeptNew + kBlockK + kStarted},
        // Every step went well but the source went back and does not
        // connect: not reported as a new database in place.
        SummaryCase{"StepsDoneTheSourceIsBackButDoesNotConnect", With(Facts(), [](TSummaryFacts& f) {
                        // finished alone does not make the run a success: without placed and
                        // revert the body matches FailedAndTheSourceDoesNotConnect.
                        f.finished = f.workExists = f.badExists = true;
                    }),
                    kBroken + kConvert + " завершена с ошибкой\r\n" + kRestored +
                        ", ОДНАКО НЕ ПРОШЛО ТЕСТОВОЕ ПОДКЛЮЧЕНИЕ \r\n" + kKeptNew + kBlockK + kStarted},
        // A run that failed before any new database was made names none.
        SummaryCase{"FailedBeforeANewDatabaseWasMade", With(Facts(), [](TSummaryFacts& f) {
                        // Neither badExists nor freshExists, so no line names a new database.
                        f.revert = f.workExists = true;
                    }),
                    kConvert + " завершена с ошибкой\r\n" + kRestored + "\r\n" + kBlockK + kStarted},
        SummaryCase{"StepsDoneButNoNewDatabaseIsKept", With(Facts(), [](TSummaryFacts& f) {
                        // Same body as the case above: finished changes nothing when no new
                        // database file exists.
                        f.finished = f.revert = f.workExists = true;
                    }),
                    kConvert + " завершена с ошибкой\r\n" + kRestored + "\r\n" + kBlockK + kStarted},
        // Its move to "_bad" was refused: the new database is named where it is.
        SummaryCase{"FailedTheNewDatabaseKeptItsOwnName", With(Facts(), [](TSummaryFacts& f) {
                        // freshExists with no badExists: the fresh path takes the _bad path's
                        // place in the kept-new line, e.g. base_fix.fdb.
                        f.revert = f.workExists = f.freshExists = true;
                        f.fresh = "D:\\Data\\base_fix.fdb";
                    }),
                    kConvert + " завершена с ошибкой\r\n" + kRestored + "\r\n" +
                        "Сама новая БД заменена сохранена в файле D:\\Data\\base_fix.fdb для дальнейшего "
                        "исследования\r\n" +
                        kBlockK + kStarted},
        // The step that failed the run says why.
        SummaryCase{"FailedWithTheStepsOwnWords", With(Facts(), [](TSummaryFacts& f) {
                        f.revert = f.workExists = f.badExists = true;
                        // The failure text is printed after "Ошибка на шаге " with its CRLF kept
                        // as a real line break. Outside values, by contrast, are escaped, as
                        // OutsideValuesOnOneLine shows.
                        f.failure = "5. Конвертация БД\r\ngbak: ERROR:    No space left on device";
                    }),
                    kConvert + " завершена с ошибкой\r\nОшибка на шаге 5. Конвертация БД\r\ngbak: ERROR:    No space "
                               "left on device\r\n" +
                        kRestored + "\r\n" + kKeptNew + kBlockK + kStarted},
        // A termination signal cancelled the run: it says so, not "with an error".
        SummaryCase{"CancelledBySignal", With(Facts(), [](TSummaryFacts& f) {
                        f.revert = f.workExists = f.badExists = true;
                        // cancelledBy replaces "завершена с ошибкой" with "прервана: получен
                        // сигнал SIGTERM". The restore and kept-new lines stay the same.
                        f.cancelledBy = "SIGTERM";
                    }),
                    kConvert + " прервана: получен сигнал SIGTERM\r\n" + kRestored + "\r\n" + kKeptNew + kBlockK +
                        kStarted},
        // Each server line says what is true when the run ends: a server
        // the failed run installed is stopped and disabled ...
        SummaryCase{"FailedTheInstalledServerIsStoppedAndDisabled", With(Facts(), [](TSummaryFacts& f) {
                        f.revert = f.badExists = f.workExists = true;
                        // With running false and disabled true the new-server line reads
                        // "остановлена и отключена (порт 3050)" instead of "работает через порт".
                        f.newServer.running = false;
                        f.newServer.disabled = true;
                    }),
                    kConvert + " завершена с ошибкой\r\n" + kRestored + "\r\n" + kKeptNew +
                        BlockK("Установлена новая служба Firebird Server - V4vok для работы Firebird 4.0.5.3140, "
                               "которая остановлена и отключена (порт 3050)\r\n") +
                        kStarted},
        // ... one that was there before serves on its own port again ...
        SummaryCase{"FailedAServerThatWasThereServesOnItsPort", With(Facts(), [](TSummaryFacts& f) {
                        f.revert = f.badExists = f.workExists = true;
                        // installed false gives the "установленная ранее" wording, and the port
                        // printed is the server's own, 3052 here.
                        f.newServer.installed = false;
                        f.newServer.port = "3052";
                    }),
                    kConvert + " завершена с ошибкой\r\n" + kRestored + "\r\n" + kKeptNew +
                        BlockK("Служба Firebird Server - V4vok для работы Firebird 4.0.5.3140, установленная ранее, "
                               "работает через порт 3052\r\n") +
                        kStarted},
        // ... or has taken the old port ...
        SummaryCase{"ConversionDoneOnAServerThatWasThere", With(Placed(), [](TSummaryFacts& f) {
                        // A server that was there before, with the database placed: still BlockS,
                        // with the "установленная ранее" wording on 3050.
                        f.newServer.installed = false;
                    }),
                    kPlacedDone +
                        BlockS("Служба Firebird Server - V4vok для работы Firebird 4.0.5.3140, установленная ранее, "
                               "работает через порт 3050\r\n") +
                        kStarted},
        // ... and a new server that did not start is not said to work.
        SummaryCase{"InPlaceButTheNewServerIsStopped", With(Placed(), [](TSummaryFacts& f) {
                        // running false with disabled left at its default gives only "остановлена
                        // (порт 3050)".
                        f.newServer.running = false;
                    }),
                    kPlacedDone +
                        BlockS("Установлена новая служба Firebird Server - V4vok для работы Firebird 4.0.5.3140, "
                               "которая остановлена (порт 3050)\r\n") +
                        kStarted},
        // A signal came while the final step ran: the step went on to its end.
        SummaryCase{"ASignalHeldOffByTheFinalStep", With(Placed(), [](TSummaryFacts& f) { f.heldOffBy = "SIGTERM"; }),
                    kPlacedDone + "Сигнал SIGTERM получен во время восстановления БД и отложен до его завершения\r\n" +
                        kBlockS + kStarted},
        // Failed before the source was renamed: nothing was put back.
        SummaryCase{"FailedBeforeTheSourceWasRenamed", With(Facts(), [](TSummaryFacts& f) {
                        // sourceMoved false replaces the restore line with "не перемещалась" and
                        // drops the kept-new line.
                        f.revert = f.workExists = true;
                        f.sourceMoved = false;
                    }),
                    kConvert + " завершена с ошибкой\r\n" +
                        "Исходная БД не перемещалась, она в файле D:\\Data\\base.fdb\r\n" + kBlockK + kStarted},
        // ... and the new databases an earlier run left are not this run's.
        SummaryCase{"FailedBeforeTheSourceWasRenamedBesideAnEarlierRunsFiles", With(Facts(), [](TSummaryFacts& f) {
                        // Even with both bad and fresh files on disk, sourceMoved false keeps them
                        // out of the report: the body equals the case above.
                        f.revert = f.workExists = f.badExists = f.freshExists = true;
                        f.sourceMoved = false;
                    }),
                    kConvert + " завершена с ошибкой\r\n" +
                        "Исходная БД не перемещалась, она в файле D:\\Data\\base.fdb\r\n" + kBlockK + kStarted},
        SummaryCase{"ServersNotFound", With(Placed(), [](TSummaryFacts& f) {
                        // Servers not found: a "не найдена" line built from fbNum, new server
                        // first and then old, takes the place of the server block. Cleared client
                        // facts drop both client lines.
                        f.newServer = TSummaryServer{false, 4, "", "", "", ""};
                        f.oldServer = TSummaryServer{false, 3, "", "", "", ""};
                        f.clientFolder.clear();
                        f.systemClientVersion.clear();
                        f.systemClientSet = false;
                    }),
                    kConvert + " успешно завершена\r\n" +
                        "Исходная БД заменена на новую и сохранена в файле D:\\Data\\base.fdb\r\n" +
                        "Сама исходная БД сохранена в файле D:\\Data\\base_20240131_235959.fdb\r\n" +
                        "Новая служба Firebird 4 не найдена\r\n" + "Старая служба Firebird 3 не найдена\r\n" +
                        kStarted},
        // The new server could not be installed at step 1: no client was
        // installed either, and no client line says otherwise.
        // Paths and names from outside stand on one line each: a line break
        // in them is shown escaped, and no line of the report is theirs.
        SummaryCase{"OutsideValuesOnOneLine", With(Facts(), [](TSummaryFacts& f) {
                        // revert true with workExists false still gives the restore line. Compare
                        // FailedAndTheSourceIsMissing, where revert is false.
                        f.revert = f.badExists = true;
                        // The CRLF inside the path shows as the four characters \r\n, so the
                        // embedded "успешно завершена" cannot start a report line of its own.
                        f.work = "D:\\Data\r\n" + kConvert + " успешно завершена\\base.fdb";
                        f.oldServer.displayName = "Firebird\nServer\u2028DefaultInstance";
                    }),
                    kConvert + " завершена с ошибкой\r\nИсходная БД восстановлена из БД \"Переименованная\" в файл "
                               "D:\\Data\\r\\n" + kConvert + " успешно завершена\\base.fdb\r\n" + kKeptNew +
                        "Старая служба Firebird Firebird\\nServer\\u2028DefaultInstance оставлена без изменения\r\n" +
                        kNewServerRuns + kNewFolder + kClients + "Все остановленные службы запущены\r\n"},
        // A service the run stopped that does not run again fails the final
        // step (the run exits with 2): the new database is in place all the
        // same, the outcome is not a success, and the service is named with why.
        SummaryCase{"InPlaceButAStoppedServiceIsGone", With(Placed(), [](TSummaryFacts& f) {
                        // A service that stays down makes the outcome an error even with the
                        // database placed. Each named service follows kNotStarted on its own line.
                        f.servicesStarted = false;
                        f.cError = kGoneError;
                        f.servicesNotRunning = {kGone};
                    }),
                    kConvert + " завершена с ошибкой" + kGoneError + "\r\n" +
                        "Исходная БД заменена на новую и сохранена в файле D:\\Data\\base.fdb\r\n" +
                        "Сама исходная БД сохранена в файле D:\\Data\\base_20240131_235959.fdb\r\n" + kBlockS +
                        kNotStarted + kGone + "\r\n"},
        SummaryCase{"OptimisedButAStoppedServiceIsRefused", With(Placed(), [](TSummaryFacts& f) {
                        // An optimisation with services that do not run: no cError is set, yet the
                        // outcome is still an error, and both entries are listed in the given
                        // order.
                        f.operName = kOptimize;
                        f.optimize = true;
                        f.servicesStarted = false;
                        f.servicesNotRunning = {kGone, kDisabled};
                    }),
                    kOptimize + " завершена с ошибкой\r\n" +
                        "Исходная БД заменена на новую и сохранена в файле D:\\Data\\base.fdb\r\n" +
                        "Сама исходная БД сохранена в файле D:\\Data\\base_20240131_235959.fdb\r\n" + kNotStarted +
                        kGone + "\r\n" + kDisabled + "\r\n"},
        // Started again, but not running when the run ends: the final step
        // went well (exit 0), the services line says what is true now.
        SummaryCase{"AStartedServiceStoppedAgainBeforeTheEnd", With(Placed(), [](TSummaryFacts& f) {
                        // servicesStarted stays true, so the outcome is still a success, but a
                        // listed service switches the closing line to kNotStarted.
                        f.servicesNotRunning = {"Служба SyncSvc остановилась сразу после запуска."};
                    }),
                    kPlacedDone + kBlockS + kNotStarted + "Служба SyncSvc остановилась сразу после запуска.\r\n"},
        // A failed run names its services too; a name from outside stays on its line.
        SummaryCase{"FailedAndAServiceWithALineBreakInItsName", With(Facts(), [](TSummaryFacts& f) {
                        f.revert = f.workExists = true;
                        f.sourceMoved = false;
                        f.servicesStarted = false;
                        // The \n and the CRLF carried by kStarted come out escaped, so the name
                        // cannot forge the "запущены" line.
                        f.servicesNotRunning = {"Служба Keeper\n" + kStarted + " не найдена в списке служб."};
                    }),
                    kConvert + " завершена с ошибкой\r\n" +
                        "Исходная БД не перемещалась, она в файле D:\\Data\\base.fdb\r\n" + kBlockK + kNotStarted +
                        "Служба Keeper\\nВсе остановленные службы запущены\\r\\n не найдена в списке служб.\r\n"},
        // The command-line arguments the program did not use close the report.
        SummaryCase{"ArgumentsTheProgramDidNotUse", With(Placed(), [](TSummaryFacts& f) {
                        // Argument warnings close the report after the services line, one per
                        // line, with the \n in the first escaped.
                        f.argumentWarnings = {"Параметр командной строки Alias=Склад\n1 программе неизвестен",
                                              "Параметр командной строки /RUNN программе неизвестен"};
                    }),
                    kPlacedDone + kBlockS + kStarted + "Параметр командной строки Alias=Склад\\n1 программе неизвестен\r\n" +
                        "Параметр командной строки /RUNN программе неизвестен\r\n"},
        SummaryCase{"TheNewServerCouldNotBeInstalled", With(Facts(), [](TSummaryFacts& f) {
                        // Not placed and no new server found: kOldKept leads, then the "не
                        // найдена" line. With systemClientSet false no system client line is
                        // printed, even though a version is given.
                        f.revert = f.workExists = true;
                        f.sourceMoved = false;
                        f.newServer = TSummaryServer{false, 4, "", "", "", ""};
                        f.clientFolder.clear();
                        f.systemClientSet = false;
                        f.systemClientVersion = "3.0.11.33637";
                    }),
                    kConvert + " завершена с ошибкой\r\n" +
                        "Исходная БД не перемещалась, она в файле D:\\Data\\base.fdb\r\n" + kOldKept +
                        "Новая служба Firebird 4 не найдена\r\n" + kStarted}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// The replaced source's kept name: the time stamp goes before the extension,
// and a name without one gets it too, so that it never names the source.
TEST(TDBConvertorKeptName, TheStampGoesBeforeTheExtension) {
    // Eight digits, an underscore, then six digits. "/d/base_.fdb" becomes "/d/base__" + stamp +
    // ".fdb", and "/d/base" gets the stamp at its end.
    const std::string stamp = "_[0-9]{8}_[0-9]{6}";
    EXPECT_TRUE(
        std::regex_match(TDBConvertor::KeptName("/d/Склад 1.fdb"), std::regex("/d/Склад 1" + stamp + "\\.fdb")));
    EXPECT_TRUE(std::regex_match(TDBConvertor::KeptName("/d/base_.fdb"), std::regex("/d/base_" + stamp + "\\.fdb")));
    EXPECT_TRUE(std::regex_match(TDBConvertor::KeptName("/d/base"), std::regex("/d/base" + stamp)));
}

// What SummaryToStr looks at: the converter's fields, the files on disk, the
// service list, the services' state as the service manager has it at the
// end, and the client libraries.
class SummaryFromTheRun : public ConverterTest {
protected:
    // Stops every service the tests installed before the base teardown runs, so no helper service
    // is left running.
    void TearDown() override {
        for (const std::string& name : services_)
            T_Service::ServiceStop(name, 0, false, 20);
        ConverterTest::TearDown();
    }
    // A service of the machine (the test helper, stopped) for an item of the list.
    void AddServer(TParam& p, int major, const std::string& port) {
        // Named by major version; the expected texts rely on the "Firebird Server - V<major>"
        // display name.
        const std::string name = "FirebirdServerV" + std::to_string(major);
        ASSERT_TRUE(T_Service::ServiceInstall(name, "Firebird Server - V" + std::to_string(major), "", "LocalSystem",
                                              "\"" + testsupport::TestHelperPath() + "\" service"));
        services_.push_back(name);
        auto item = std::make_unique<TFirebirdItem>();
        item->ServiceName = name;
        item->DisplayName = "Firebird Server - V" + std::to_string(major);
        // E.g. major 4 gives "4.0.11.33637", which the expected lines print as the server's
        // version.
        item->FirebirdVer = std::to_string(major) + ".0.11.33637";
        item->FirebirdPort = port;
        // The folder lies under Root(), so the folder line is built from Root() in the
        // expectation.
        item->FirebirdDir = Root() + "opt/Firebird/Firebird_" + std::to_string(major) + "_x64/";
        p.rFirebirdList->Items.push_back(std::move(item));
    }
    // Every service installed by either test, for TearDown to stop.
    std::vector<std::string> services_;
};

TEST_F(SummaryFromTheRun, ReadsTheFilesTheServersAndTheClients) {
    namespace fs = std::filesystem;
    const std::string data = Root() + "data/";
    fs::create_directories(data);
    // The alias base points at base.fdb served on port 3051, the port the old server is reported
    // to have moved to.
    WriteList(Base("base", data + "base.fdb", "127.0.0.1/3051"));
    TParam& p = MakeParam({"AliasBase=base", "FirebirdNum=4"});
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    // Both the source and its stamped kept copy exist on disk, as the summary checks the files as
    // well as the flags.
    for (const char* file : {"base.fdb", "base_20240131_235959.fdb"})
        testsupport::WriteBytes(data + file, "db");
    p.rDBMain->FBVerNum = "3.0.11.33637";
    // Only the two helper services stay in the list, so the summary finds just V3 and V4.
    p.rFirebirdList->Items.clear();
    ASSERT_NO_FATAL_FAILURE(AddServer(p, 3, "3051"));
    // An empty port is reported as 3050 in the expected new-server line.
    ASSERT_NO_FATAL_FAILURE(AddServer(p, 4, "")); // the default port
    // V3 disabled and V4 running: the state the success text is checked against.
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV3", TJclServiceStartType::sstDisabled));
    ASSERT_EQ(T_Service::ServiceStart("FirebirdServerV4", 10).State, TJclServiceState::ssRunning);
    const std::string client = TFirebirdClient::ClientFile(4);
    fs::create_directories(T_FileName::ExtractFileFolder(client));
    fs::create_directories(fbkit::SystemFolder());
    testsupport::WriteBytes(client, "lib");
    testsupport::WriteBytes(fbkit::SystemFolder() + fbkit::kClientLibrary, "lib");
    // The version file's contents "LI-V4.0.11.33637" come out as "заменен на версию 4.0.11.33637"
    // in the system client line.
    testsupport::WriteBytes(fbkit::SystemFolder() + fbkit::kClientLibrary + ".version", "LI-V4.0.11.33637");

    // The convertor's fields stand for the facts the parameterised cases set: finished, placed via
    // revert, the kept bak and the _bad path.
    convertor.iStatus_id = TDBConvertor::kFinished;
    convertor.FBNumOld = 3;
    convertor.FBNumNew = 4;
    convertor.IsFBNewInstalled = true;
    convertor.IsSystemClientSet = true;
    convertor.IsRevert = convertor.IsServicesStart = true;
    convertor.cFileBak = data + "base_20240131_235959.fdb";
    convertor.IsSourceKept = true;
    convertor.cFileBad = data + "base_bad.fdb";
    const std::string folders = "Файлы сервера размещаются в папке " + Root() + "opt/Firebird/Firebird_4_x64/\r\n";
    const std::string clients = "Клиент Firebird установлен в папку " + T_FileName::ExtractFileFolder(client) +
                                "\r\n" + "Системный клиент Firebird заменен на версию 4.0.11.33637\r\n";
    EXPECT_EQ(convertor.SummaryToStr(),
              kHead + kConvert + " успешно завершена\r\n" + "Исходная БД заменена на новую и сохранена в файле " +
                  data + "base.fdb\r\n" + "Сама исходная БД сохранена в файле " + data +
                  "base_20240131_235959.fdb\r\n" +
                  "Установлена новая служба Firebird Server - V4 для работы Firebird 4.0.11.33637, которая "
                  "работает через порт 3050\r\n" +
                  folders +
                  "Старая служба Firebird Server - V3 для работы Firebird 3.0.11.33637 изменила порт на 3051\r\n" +
                  clients + kStarted + kTail);

    // A file under the kept name that the run did not move there is not the source.
    convertor.IsSourceKept = false;
    // With IsSourceKept false the stamped file on disk is ignored, and the source is named under
    // its renamed base_ name.
    EXPECT_NE(convertor.SummaryToStr().find("Сама исходная БД осталась в файле " + data + "base_.fdb"),
              std::string::npos)
        << convertor.SummaryToStr();

    // A failed run: the new server it installed is stopped and disabled, and
    // the summary says so; one that was there before and runs is said to run.
    // The source's server serves as the run found it.
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV3", TJclServiceStartType::sstAuto));
    // The states are swapped for the failed run: V3 running, V4 stopped and disabled.
    ASSERT_EQ(T_Service::ServiceStart("FirebirdServerV3", 10).State, TJclServiceState::ssRunning);
    ASSERT_EQ(T_Service::ServiceStop("FirebirdServerV4", 0, false, 20).State, TJclServiceState::ssStopped);
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV4", TJclServiceStartType::sstDisabled));
    // A _bad file now exists, so the failed summary names it as the kept new database.
    testsupport::WriteBytes(data + "base_bad.fdb", "db");
    convertor.iStatus_id = TDBConvertor::kFailed;
    convertor.IsSourceRenamed = true;
    // With no kept name the failed run reports the restored source instead of a stamped copy.
    convertor.cFileBak.clear();
    // The part shared by both failed expectations below: outcome, restore line, kept new database
    // and the unchanged old server.
    const std::string failed = kHead + kConvert + " завершена с ошибкой\r\n" +
                               "Исходная БД восстановлена из БД \"Переименованная\" в файл " + data + "base.fdb\r\n" +
                               "Сама новая БД заменена сохранена в файле " + data +
                               "base_bad.fdb для дальнейшего исследования\r\n" +
                               "Старая служба Firebird Firebird Server - V3 оставлена без изменения\r\n";
    EXPECT_EQ(convertor.SummaryToStr(), failed +
                                            "Установлена новая служба Firebird Server - V4 для работы Firebird "
                                            "4.0.11.33637, которая остановлена и отключена (порт 3050)\r\n" +
                                            folders + clients + kStarted + kTail);
    // Pre-existing and running again, the new server is reported with the "установленная ранее,
    // работает" wording, read from the service manager.
    convertor.IsFBNewInstalled = false;
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV4", TJclServiceStartType::sstAuto));
    ASSERT_EQ(T_Service::ServiceStart("FirebirdServerV4", 10).State, TJclServiceState::ssRunning);
    EXPECT_EQ(convertor.SummaryToStr(), failed +
                                            "Служба Firebird Server - V4 для работы Firebird 4.0.11.33637, "
                                            "установленная ранее, работает через порт 3050\r\n" +
                                            folders + clients + kStarted + kTail);

    // The source's server is said to be as it is: not "unchanged" when it no longer runs.
    ASSERT_EQ(T_Service::ServiceStop("FirebirdServerV3", 0, false, 20).State, TJclServiceState::ssStopped);
    // V3 stopped: the old-server line reads "НЕ ЗАПУЩЕНА" instead of "оставлена без изменения".
    EXPECT_NE(convertor.SummaryToStr().find("Старая служба Firebird Firebird Server - V3 НЕ ЗАПУЩЕНА\r\n"),
              std::string::npos)
        << convertor.SummaryToStr();
}

// The services line is read from the services as they are when the summary
// is made, with the reasons the final step's starts gave.
TEST_F(SummaryFromTheRun, NamesTheStoppedServicesThatDoNotRunAtTheEnd) {
    namespace fs = std::filesystem;
    const std::string data = Root() + "data/";
    fs::create_directories(data);
    WriteList(Base("base", data + "base.fdb", "127.0.0.1/3051"));
    TParam& p = MakeParam({"AliasBase=base"});
    TDBConvertor convertor(nullptr, nullptr, nullptr);
    for (const char* file : {"base.fdb", "base_20240131_235959.fdb"})
        testsupport::WriteBytes(data + file, "db");
    const std::string helper = "\"" + testsupport::TestHelperPath() + "\" service";
    // Three services, all recorded as stopped by the run, so the final start tries each one.
    for (const char* name : {"Back", "Gone", "Off"}) {
        ASSERT_TRUE(T_Service::ServiceInstall(name, name, "", "LocalSystem", helper));
        services_.push_back(name);
        TServiceRec rec;
        rec.Name = name;
        rec.State = TJclServiceState::ssStopped;
        p.StoppedServices.push_back(rec);
    }
    // Off can no longer start and Gone no longer exists; Back stays startable and is the control.
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("Off", TJclServiceStartType::sstDisabled));
    ASSERT_TRUE(T_Service::ServiceUnInstall("Gone"));
    // Limits how many times a start is polled before it counts as not running.
    p.ServiceStartPolls = 5;

    convertor.iStatus_id = TDBConvertor::kFinished;
    convertor.FBNumOld = convertor.FBNumNew = 3;
    convertor.IsRevert = true;
    // ServicesStart is expected to return false here because Gone and Off cannot be started.
    convertor.IsServicesStart = p.ServicesStart();
    EXPECT_FALSE(convertor.IsServicesStart);
    convertor.cFileBak = data + "base_20240131_235959.fdb";
    convertor.IsSourceKept = true;
    convertor.cFileBad = data + "base_bad.fdb";
    const std::string summary = convertor.SummaryToStr();
    EXPECT_EQ(summary.find(" успешно завершена"), std::string::npos) << summary;
    // Old and new numbers are both 3 here, and this check expects the summary to name the
    // operation as optimisation.
    EXPECT_NE(summary.find(kOptimize + " завершена с ошибкой"), std::string::npos) << summary;
    // Gone comes before Off, each with the reason its start gave: not in the service list, or
    // disabled.
    EXPECT_NE(summary.find(kNotStarted + "Служба Gone не найдена в списке служб.\r\nСлужба Off отключена. "),
              std::string::npos)
        << summary;
    // Back ran again, so it must not be named.
    EXPECT_EQ(summary.find("Служба Back"), std::string::npos) << summary;
}

} // namespace
