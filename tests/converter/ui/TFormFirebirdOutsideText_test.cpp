// A service's display name comes from the registry, written by whoever
// installed the service: the Firebird window shows it as written and on one
// line wherever it shows it (its questions, its message windows, the reason
// under the installation button, the list and the card), so a name that looks
// like markup loads no picture and makes no link, and a line break in it
// forges no line of the program's.
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/VokValue.h"
#include "framework/dialogs/InfMessageWindows.h"
#include "framework/dialogs/TInfMessageForm.h"
#include "framework/text/Escape.h"
#include "tests/converter/ui/FormFirebirdFixture.h"

#include <QLabel>
#include <QMessageBox>

using T = TJclServiceStartType;

namespace {

// Markup of each kind a label would take, line breaks of two kinds, and
// after them a line made to look like the program's own.
const std::string kName = "Firebird <img src=\"/tmp/dbc-picture.png\"> <a href=\"http://example.invalid/\">ссылка</a> "
                          "<b>жирный</b>\r\nСлужба запущена.\u2028<font size=\"7\">вторая</font>";

// No line break of any kind: CR, LF, VT, FF, NEL, LS, PS.
bool OnOneLine(const QString& s) {
    for (const QChar c : s)
        if (c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
            c == QChar(0x2029))
            return false;
    return true;
}

class FirebirdWindowOutsideText : public FormFirebirdFixture<> {
protected:
    // The tool's server of version 3 under that name; it sees the name as
    // the registry gave it back, markup and line breaks kept.
    TFormFirebird& OpenNamed() {
        Register("V3vok", "opt/Firebird/Firebird_3_x64/", "3.0.7.33374", "3053", T::sstDemand, kName);
        MakeParam();
        List().IsMsAdmin = true;
        const std::string& read = List().Item(0)->DisplayName;
        EXPECT_NE(read.find("<img src="), std::string::npos) << read;
        EXPECT_FALSE(OnOneLine(QString::fromStdString(read))) << read;
        return Open();
    }
    // The name as the window must show it.
    std::string Shown() const { return text::OneLine(List().Item(0)->DisplayName); }
};

} // namespace

TEST_F(FirebirdWindowOutsideText, TheQuestionsShowTheNameAsWrittenOnOneLine) {
    TFormFirebird& form = OpenNamed();
    form.EditFirebirdPort->SetVokVal("3099"); // something to apply
    // The questions' own boxes are looked at and answered No.
    struct Seen {
        Qt::TextFormat format;
        QString text;
    };
    std::vector<Seen> seen;
    ModalHooks::SetQuestionAnswerer({});
    ModalHooks::SetDialogRunner([&seen](QDialog& dialog) {
        const auto* label = dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (qobject_cast<QMessageBox*>(&dialog) == nullptr || label == nullptr) {
            ADD_FAILURE() << "not a question: " << dialog.metaObject()->className();
            return int(QMessageBox::No);
        }
        seen.push_back({label->textFormat(), label->text()});
        return int(QMessageBox::No);
    });
    const struct {
        void (TFormFirebird::*execute)();
        std::string head;
    } cases[] = {{&TFormFirebird::ActFirebirdStartExecute, "Запустить службу Firebird "},
                 {&TFormFirebird::ActFirebirdStopExecute, "Остановить службу Firebird "},
                 {&TFormFirebird::ActFirebirdUninstallExecute, "Выполнить деинсталляцию службы Firebird "},
                 {&TFormFirebird::ActSetFirebirdParamExecute, "Выполнить установку параметров Firebird "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        seen.clear();
        (form.*c.execute)();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].format, Qt::PlainText);
        EXPECT_EQ(seen[0].text.toStdString(), c.head + Shown() + " ?");
        EXPECT_TRUE(OnOneLine(seen[0].text)) << seen[0].text.toStdString();
    }
    EXPECT_EQ(form.LoadingFrame(), nullptr); // No did nothing
}

// A start refused at once (the service was disabled meanwhile) is told in a
// message window: its lines are the program's two, each naming the service
// on one line, as written.
TEST_F(FirebirdWindowOutsideText, AFailedStartsMessageShowsTheNameAsWrittenOnOneLine) {
    TFormFirebird& form = OpenNamed();
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV3vok", T::sstDisabled));
    Answer(QMessageBox::Yes);
    InstallInfMessageWindows();
    std::vector<Qt::TextFormat> formats;
    std::vector<QString> texts;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        auto* message = qobject_cast<TInfMessageForm*>(&dialog);
        if (message == nullptr) {
            ADD_FAILURE() << "not a message window: " << dialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        formats.push_back(message->Label1->textFormat());
        texts.push_back(QString::fromStdString(message->Text()));
        // What the label shows (the message may be cut to its rows) has
        // only the message's own line breaks.
        EXPECT_EQ(message->Label1->text(), vok::WithLineBreaks(message->ShownText()));
        return int(QDialog::Accepted);
    });

    form.ActFirebirdStartExecute();

    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(formats[0], Qt::PlainText);
    const QStringList lines = texts[0].split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << texts[0].toStdString(); // the message ends with its line break
    EXPECT_EQ(lines[0].toStdString(), "Служба " + Shown() + " не запущена.");
    EXPECT_TRUE(lines[1].toStdString().starts_with("Служба " + Shown() + " отключена. Включите ее в окне "))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], "");
    for (const QString& line : lines)
        EXPECT_TRUE(OnOneLine(line)) << line.toStdString();
}

// The list's cell and the card show the name escaped; the reason under the
// installation button (a server of version 3 is there already) names it so
// too, and every label of the window shows its text as written.
TEST_F(FirebirdWindowOutsideText, TheListTheCardAndTheReasonShowTheNameAsWrittenOnOneLine) {
    TFormFirebird& form = OpenNamed();
    EXPECT_EQ(Column(0), std::vector<std::string>{Shown()});
    EXPECT_EQ(form.EditDisplayName->text().toStdString(), Shown());
    EXPECT_EQ(form.LabelStatus->text().toStdString(),
              "Установка не требуется. Для версии Firebird 3 найдена служба: " + Shown());
    const QList<TvokLabel*> labels = form.findChildren<TvokLabel*>();
    ASSERT_GE(labels.size(), 10);
    for (const TvokLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(OnOneLine(label->text()));
    }
}
