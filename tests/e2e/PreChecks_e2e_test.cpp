// `dbconvertor /RUN` refused by its pre-checks, before anything is touched:
// each refusal says why in the program's words, so that the administrator
// knows what to do. A database the server cannot open, one whose name the
// command files of gfix and gbak cannot carry, and one whose interrupted run
// waits for its folder.
#include "converter/run/RunJournal.h"
#include "converter/run/TDBConvertor.h"
#include "tests/e2e/ConversionMachine.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FileBytes.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string kOptimize = TDBConvertor::kOptimizeName;

class RefusedRun : public ConversionMachine {
protected:
    // The pre-checks' text of the refused run, as the log holds it.
    std::string Refusal() const {
        const std::string log = LogText();
        const std::string head = "Info: TDBConvertor.GetCanDoConvert: " + kOptimize + " недоступна. \r\n";
        const size_t at = log.find(head);
        if (at == std::string::npos)
            return {};
        const size_t end = log.find("\r\nError: TDBConvertor.DoDBConvert: ", at);
        return log.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
    }
    void ExpectRefusedBeforeAnything() {
        EXPECT_TRUE(StepLines().empty()) << LogText();
        EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: " + kOptimize + " остановлена."));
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

} // namespace
