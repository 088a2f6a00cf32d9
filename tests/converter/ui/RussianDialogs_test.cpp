// The questions and the file dialog speak Russian like the rest of the
// program: Qt's own texts come from its Russian translations, loaded as the
// program loads them. The real dialogs are built and looked at; the test
// presses their buttons instead of a user.
#include "framework/dialogs/QtTranslations.h"
#include "tests/converter/ui/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// A button's text as the user reads it: without the accelerator mark.
std::string Shown(const QAbstractButton* button) { return button->text().remove(QLatin1Char('&')).toStdString(); }

class RussianDialogs : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(InstallQtTranslations(*qApp));
        EXPECT_TRUE(InstallQtTranslations(*qApp)); // once is enough; again finds it
        ModalHooks::SetQuestionAnswerer({});
        ModalHooks::SetFileNameAnswerer({});
    }
};

} // namespace

TEST_F(RussianDialogs, TheRunQuestionAnswersDaOrNet) {
    WriteList(Base("sklad", Root() + "data/base.fdb", "127.0.0.1/3051", "WasLast=\"1\""));
    MakeParam();
    TFormDBConvertor& form = Open();
    std::vector<std::string> buttons;
    std::string title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (box == nullptr) {
            ADD_FAILURE() << "not a question: " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        title = box->windowTitle().toStdString();
        icon = box->icon();
        for (QAbstractButton* button : box->findChild<QDialogButtonBox*>()->buttons())
            buttons.push_back(Shown(button));
        box->button(QMessageBox::No)->click();
        return box->result();
    });

    form.ActDoBackupRestoryExecute();

    EXPECT_EQ(title, "Внимание");
    EXPECT_EQ(icon, QMessageBox::Warning);
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Да", "Нет"}));
    EXPECT_TRUE(form.rDBConvertor->lIsReady); // "Нет": no run
}

// The question opens with the focus on "Нет": Enter answers No, and a run
// that may take an hour (or a server's removal) needs a deliberate "Да".
TEST_F(RussianDialogs, EnterOnTheQuestionAnswersNet) {
    const testsupport::RealModalWindows shownForReal;
    std::string focused;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        dialog.show();
        QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
        if (auto* button = qobject_cast<QAbstractButton*>(target))
            focused = Shown(button);
        testsupport::PressKey(target, Qt::Key_Return);
        return dialog.result();
    });
    EXPECT_FALSE(TFormDBConvertor::AskYesNo(nullptr, TFormDBConvertor::RunQuestion(3, 3)));
    EXPECT_EQ(focused, "Нет");
}

TEST_F(RussianDialogs, TheFileDialogSpeaksRussian) {
    std::string open, cancel, title;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (files == nullptr) {
            ADD_FAILURE() << "not the file dialog: " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        files->setOption(QFileDialog::DontUseNativeDialog); // the widgets a user sees here
        title = files->windowTitle().toStdString();
        const auto* box = files->findChild<QDialogButtonBox*>();
        open = Shown(box->button(QDialogButtonBox::Open));
        cancel = Shown(box->button(QDialogButtonBox::Cancel));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ModalHooks::AskFileName(nullptr, "Файл базы данных", QString::fromStdString(Root()),
                                      "DB (*.fdb);;All files (*)"),
              std::nullopt);
    EXPECT_EQ(title, "Файл базы данных");
    EXPECT_EQ(open, "Открыть");
    EXPECT_EQ(cancel, "Отмена");
}
