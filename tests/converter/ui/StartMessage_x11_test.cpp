// The message a start shows about a run it found interrupted, on a real X
// display and pictured for a person to read (build/screenshots/): its text is
// the summary's own first lines and its picture the outcome, from journals
// that the recovery completes, leaves for the next start, or sets aside.
#include "converter/run/InterruptedRun.h"
#include "converter/run/RunJournal.h"
#include "converter/ui/InteractiveRun.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/VokValue.h"
#include "framework/dialogs/InfMessageWindows.h"
#include "framework/dialogs/TInfMessageDetailForm.h"
#include "framework/qt/ModalHooks.h"
#include "framework/system/T_Appl.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QTest>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

struct StartMessageCase {
    const char* name;
    // Writes the journal the start finds.
    std::function<void(const std::string& journal, const std::string& root)> leave;
    InterruptedRun::Outcome outcome;
    int picture; // information 2, warning 0, error 3
    const char* says; // the end of the window's text
};

void PrintTo(const StartMessageCase& c, std::ostream* os) { *os << c.name; }

// A run of a program that is gone, its database at source, with the actions.
void Leave(const std::string& journal, const std::string& source, const std::vector<std::string>& actions = {}) {
    RunJournalData d;
    d.run.operation = "Оптимизация БД (B/R)";
    d.run.started = "13.12.2026 01:02:03";
    d.run.pid = 999999;
    d.run.source = source;
    for (const std::string& action : actions)
        d.actions.push_back({action, {}});
    testsupport::WriteBytes(journal, RunJournal::ToText(d));
}

class StartMessage : public ConverterTest, public testing::WithParamInterface<StartMessageCase> {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        T_Appl::SetApplicationTitle("Тован Конвертор БД");
        InstallInfMessageWindows();
    }
    void TearDown() override {
        ModalHooks::SetDialogRunner({});
        SetInfMessageHandler({});
        testsupport::InstallModalGuards();
        ConverterTest::TearDown();
    }
};

} // namespace

TEST_P(StartMessage, SaysTheOutcomeInTheSummarysOwnWords) {
    const StartMessageCase& c = GetParam();
    c.leave(JournalFile(), Root());
    const InterruptedRun::Completion completion = InterruptedRun::CompleteAtStart(JournalFile());
    ASSERT_EQ(completion.outcome, c.outcome) << completion.summary;

    int shown = 0;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        auto* form = qobject_cast<TInfMessageDetailForm*>(&dialog);
        if (form == nullptr) {
            ADD_FAILURE() << "not the message window: " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        ++shown;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        const std::string text = form->lbInfo->text().toStdString();
        EXPECT_EQ(text, vok::WithLineBreaks(completion.headline).toStdString());
        EXPECT_TRUE(text.ends_with(c.says)) << text;
        // Its first line is the summary's first line.
        const std::string first = completion.headline.substr(0, completion.headline.find("\r\n"));
        EXPECT_NE(completion.summary.find(std::string(86, '.') + "\r\n" + first + "\r\n"), std::string::npos)
            << completion.summary;
        EXPECT_EQ(form->PictureIndex(), c.picture);
        EXPECT_EQ(form->mmInfo->GetVokVal().toString(), completion.summary);
        EXPECT_EQ(form->windowTitle(), "Тован Конвертор БД");
        testsupport::GrabToPng(form, std::string("start_message_") + c.name + "_x11");
        form->accept();
        return int(QDialog::Accepted);
    });
    interactive::ShowInterruptedRun(completion);
    EXPECT_EQ(shown, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StartMessage,
    testing::Values(
        // Completed by an earlier start, which could not remove the journal.
        StartMessageCase{"Completed",
                         [](const std::string& journal, const std::string& root) {
                             testsupport::WriteBytes(root + "base.fdb", "S");
                             Leave(journal, root + "base.fdb", {RunJournal::kCompleted});
                         },
                         InterruptedRun::Outcome::kCompleted, 2, " удален"},
        // The database's folder is away (a disk not mounted yet): nothing serves it now.
        StartMessageCase{"NotYet",
                         [](const std::string& journal, const std::string& root) {
                             Leave(journal, root + "не подключен/base.fdb");
                         },
                         InterruptedRun::Outcome::kNotYet, 0,
                         " еще не завершена: программа продолжит ее при следующем запуске"},
        StartMessageCase{"ByHand",
                         [](const std::string& journal, const std::string&) {
                             testsupport::WriteBytes(journal, "\x01 не журнал");
                         },
                         InterruptedRun::Outcome::kByHand, 3, " не завершена, ее нужно завершить вручную"}),
    [](const testing::TestParamInfo<StartMessageCase>& info) { return std::string(info.param.name); });

// Nothing found at the start: no message.
TEST_F(StartMessage, NothingFoundShowsNothing) {
    ModalHooks::SetDialogRunner([](QDialog& dialog) {
        ADD_FAILURE() << "a window: " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    const InterruptedRun::Completion completion = InterruptedRun::CompleteAtStart(JournalFile());
    EXPECT_EQ(completion.outcome, InterruptedRun::Outcome::kNone);
    interactive::ShowInterruptedRun(completion);
}
