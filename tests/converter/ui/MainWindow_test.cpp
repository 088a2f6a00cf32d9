// The main window over a test machine without a server: what it shows of a
// source it cannot reach, the port and file fields, and its opening.
#include "framework/controls/VokValue.h"
#include "tests/converter/ui/HelpSite.h"
#include "tests/converter/ui/MainWindowFixture.h"
#include "tests/support/FileBytes.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

namespace {

class MainWindowNoServer : public MainWindowTest {
protected:
    std::string File(const std::string& name) const { return Root() + "data/" + name; }
    TParam& Start() {
        WriteList(Base("sklad", File("base.fdb"), "127.0.0.1/3051", "WasLast=\"1\""));
        return MakeParam();
    }
    static std::string Shown(const std::string& text) { return vok::WithLineBreaks(text).toStdString(); }
};

} // namespace

TEST_F(MainWindowNoServer, ASourceItCannotReachCannotBeConverted) {
    TParam& p = Start();
    TFormDBConvertor& form = Open();
    EXPECT_TRUE(form.windowTitle().startsWith("Конвертор базы данных   Версия: "));
    EXPECT_EQ(form.LabelWork->text(), "\"Исходная\" база данных");
    EXPECT_EQ(form.EditDBWorkFile->text().toStdString(), File("base.fdb"));
    EXPECT_EQ(form.EditDBWorkPort->text(), "3051");
    EXPECT_EQ(form.LabelDBWorkStatus->text().toStdString(), Shown(p.rDBWork->StatusToStr()));
    EXPECT_EQ(form.EditDBWorkFileSize->text(), "0 M"); // markers, not sizes
    EXPECT_EQ(Loads(), 1u);

    // No connection: no version is chosen, and the new database gets none.
    EXPECT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), -1);
    EXPECT_EQ(p.rDBFix->FBVerNum, "");
    VersionButton(2)->click();
    EXPECT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), -1);
    EXPECT_EQ(p.rDBFix->FBVerNum, "");

    EXPECT_FALSE(form.btDoBackupRestory->isEnabled());
    EXPECT_EQ(form.btDoBackupRestory->text().toStdString(), form.rDBConvertor->cOperName());
    EXPECT_EQ(form.btDoBackupRestory->toolTip(), "Выполнение операции Backup/Restory");
    EXPECT_NE(Status().find("Нет подключения к БД \"Исходная\". "), std::string::npos) << Status();
    // Nothing was chosen, so nothing was chosen below the source's version.
    EXPECT_EQ(Status().find("младшую версию"), std::string::npos) << Status();
    EXPECT_NE(Memo().find("Подключениe к БД \"Исходная\""), std::string::npos);
    EXPECT_NE(Memo().find("Нет подключения к БД \"Исходная\". "), std::string::npos);

    // The reasons follow the state at each reload.
    for (bool admin : {false, true}) {
        p.rFirebirdList->IsMsAdmin = admin;
        form.itDBReopen->trigger();
        EXPECT_EQ(Status().find("Нет прав администратора. ") != std::string::npos, !admin) << Status();
        EXPECT_FALSE(form.btDoBackupRestory->isEnabled());
    }
    EXPECT_TRUE(form.ActFormClose->isEnabled());
    EXPECT_TRUE(form.actFormFirebird->isEnabled());
    testsupport::GrabToPng(&form, "main_window_no_source");
}

// A database whose folder name holds a line break (and, after it, a line
// like the program's own) cannot be handed to gfix and gbak: the pre-checks
// say so, and the window shows the name on one line, escaped, in its status
// and its log; none of their lines is the forged one.
TEST_F(MainWindowNoServer, ANameWithALineBreakIsRefusedAndShownOnOneLine) {
    const std::string forged = "13.12.2026 10:00:00 Оптимизация БД (B/R) успешно завершена";
    const std::string file = File("Базы\r\n" + forged + "/base.fdb");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    testsupport::WriteBytes(file, std::string(8192, 'x'));
    std::string xml = file;
    for (const auto& [c, ref] : {std::pair{std::string("\r"), std::string("&#13;")}, {"\n", "&#10;"}})
        for (size_t at = xml.find(c); at != std::string::npos; at = xml.find(c, at + ref.size()))
            xml.replace(at, 1, ref);
    WriteList(Base("sklad", xml, "127.0.0.1/3051", "WasLast=\"1\""));
    TParam& p = MakeParam();
    ASSERT_EQ(p.rDBWork->DBFile, file);
    Open();

    const std::string shown = File("Базы\\r\\n" + forged + "/base.fdb");
    const std::string reason = "В имени файла БД " + shown +
                               " есть перевод строки (CR или LF): программы gfix и gbak не могут получить такое "
                               "имя. Переименуйте папку или файл БД и укажите программам новое имя. ";
    EXPECT_NE(Status().find("\n" + reason + "\n"), std::string::npos) << Status();
    EXPECT_NE(Memo().find(reason), std::string::npos) << Memo();
    for (const std::string& text : {Status(), Memo()})
        for (const QString& line : QString::fromStdString(text).split('\n'))
            EXPECT_FALSE(line.startsWith(QString::fromStdString(forged))) << line.toStdString();
    EXPECT_FALSE(form_->btDoBackupRestory->isEnabled());
}

// Help opens the help window with the window's one page of the documentation site.
TEST_F(MainWindowNoServer, HelpShowsTheWindowsPageInTheHelpWindow) {
    const HelpSite site(layout_.programDir, {TFormDBConvertor::kHelpPage});
    Start();
    TFormDBConvertor& form = Open();
    EXPECT_EQ(form.ButtonHelp->text(), "Помощь");
    form.ButtonHelp->click();
    site.ExpectShowsOnly("Конвертор базы данных", "dba_TFormDBConvertor");
}

// Every key stores the port; the source is looked up and reloaded only once
// the port has four digits. Nothing but digits goes in.
TEST_F(MainWindowNoServer, ThePortIsStoredAtEachKeyAndReloadedAtFourDigits) {
    TParam& p = Start();
    TFormDBConvertor& form = Open();
    form.EditDBWorkPort->end(false);
    for (const char* left : {"305", "30", "3", ""}) {
        testsupport::PressKey(form.EditDBWorkPort, Qt::Key_Backspace);
        EXPECT_EQ(p.DBWorkPort, left);
        EXPECT_EQ(p.rDBWork->Port, left);
    }
    testsupport::TypeText(form.EditDBWorkPort, "30x5:2/");
    EXPECT_EQ(form.EditDBWorkPort->text(), "3052");
    EXPECT_EQ(Loads(), 2u);
    EXPECT_EQ(p.rDBWork->Port, "3052");
    EXPECT_EQ(p.DBWorkPort, "3052");
    EXPECT_EQ(p.rDBWork->Firebird, nullptr); // no service runs on it
    testsupport::TypeText(form.EditDBWorkPort, "0");
    EXPECT_EQ(p.rDBWork->Port, "30520");
    EXPECT_EQ(Loads(), 2u);
}

// A chosen file is taken at once; a typed one when typing ends. A name
// without extension gets ".fdb".
TEST_F(MainWindowNoServer, AFileIsTakenWhenChosenOrWhenTypingEnds) {
    TParam& p = Start();
    TFormDBConvertor& form = Open();
    ModalHooks::SetFileNameAnswerer([&](const QString&, const QString& current) -> std::optional<QString> {
        EXPECT_EQ(current.toStdString(), File("base.fdb")); // the dialog starts at the source
        return QString::fromStdString(File("other"));
    });
    form.EditDBWorkFile->Browse();
    EXPECT_EQ(p.rDBWork->DBFile, File("other.fdb"));
    EXPECT_EQ(form.EditDBWorkFile->text().toStdString(), File("other.fdb"));
    EXPECT_EQ(Loads(), 2u);

    for (const auto& [typed, taken] : {std::pair{File("third.gdb"), File("third.gdb")},
                                       std::pair{File("fourth"), File("fourth.fdb")}}) {
        const size_t loads = Loads();
        form.EditDBWorkFile->selectAll();
        testsupport::TypeText(form.EditDBWorkFile, QString::fromStdString(typed));
        EXPECT_EQ(form.EditDBWorkFile->text().toStdString(), typed);
        EXPECT_EQ(Loads(), loads);
        testsupport::PressKey(form.EditDBWorkFile, Qt::Key_Return);
        EXPECT_EQ(p.rDBWork->DBFile, taken);
        EXPECT_EQ(form.EditDBWorkFile->text().toStdString(), taken);
        EXPECT_EQ(Loads(), loads + 1);
    }
}

// A name being typed, not yet confirmed, when the window goes: closed (as
// "Закрыть" or the window's "X" close it) and then freed, or freed while
// shown. The field loses its focus on the way, and its "editing finished"
// reaches the window, or what is left of it while it is taken apart. The name
// is not taken (the handler that takes one clears the field's mark of a
// change), and the source is not loaded again.
TEST_F(MainWindowNoServer, ANameBeingTypedIsNotTakenWhileTheWindowGoes) {
    Start();
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed, then freed" : "freed while shown");
        TFormDBConvertor& form = Open();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        TvokFilenameEdit* field = form.EditDBWorkFile;
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        testsupport::TypeText(field, QString::fromStdString(File("typed")));
        ASSERT_TRUE(field->isModified());
        const size_t loads = Loads();

        int finished = 0;
        bool taken = false;
        QObject::connect(field, &QLineEdit::editingFinished, [&] {
            ++finished;
            taken = taken || !field->isModified();
        });
        if (closed)
            form.ActFormClose->trigger();
        form_.reset();
        EXPECT_EQ(finished, 1); // the case this test is about did arise
        EXPECT_FALSE(taken);
        EXPECT_EQ(Loads(), loads);
    }
}

TEST_F(MainWindowNoServer, FormOpenPreparesShowsAndFreesTheWindow) {
    Start();
    int shown = 0;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormDBConvertor*>(&dialog);
        EXPECT_NE(form, nullptr);
        if (form != nullptr) {
            ++shown;
            EXPECT_NE(form->rDBConvertor, nullptr);
            EXPECT_TRUE(form->windowTitle().contains("   Версия: "));
            EXPECT_FALSE(form->MemoLog->toPlainText().isEmpty());
        }
        return static_cast<int>(QDialog::Rejected);
    });
    TFormDBConvertor::FormOpen();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Loads(), 1u);

    // A window that cannot be prepared is reported, and nothing is shown.
    param_.reset();
    TFormDBConvertor::FormOpen();
    ModalHooks::SetDialogRunner({});
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(LoggedText("Info: ShowInfMessage: Ошибка загрузки формы\r\nTFormDBConvertor\r\nнет параметров программы"));
}
