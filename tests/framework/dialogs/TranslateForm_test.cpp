// A window's captions and hints through the translation dictionary; an
// editor's content is no caption. With the dictionary off nothing changes.
#include "framework/dialogs/TranslateForm.h"
#include "framework/text/TextUtils.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

// Every widget and the action are owned by the dialog; the line edit sits inside the group box, so
// the test expects the translation to reach owned objects while leaving an editor's text alone.
TEST(TranslateForm, CaptionsAndHintsOfTheWindowAndWhatItOwns) {
    QDialog form;
    form.setWindowTitle("Report");
    auto* label = new QLabel("Close", &form);
    auto* button = new QPushButton(" Print", &form);
    button->setToolTip("print the report");
    auto* group = new QGroupBox("Pages", &form);
    auto* edit = new QLineEdit("Close", group);
    auto* action = new QAction("Close", &form);

    // With no dictionary set, the call must leave every caption exactly as it was.
    TranslateForm(&form); // the dictionary is off
    EXPECT_EQ(form.windowTitle(), "Report");
    EXPECT_EQ(label->text(), "Close");

    // The keys are lower case while the captions are "Report", "Close" and " Print", so the
    // results below show that lookup ignores case and that " Print" keeps its leading space as "
    // Печать".
    text::SetTranslationDictionary({true,
                                    {"report", "close", "print", "print the report", "pages"},
                                    {"Отчёт", "Закрыть", "Печать", "Напечатать отчёт", "Страницы"}});
    TranslateForm(&form);
    // Cleared straight after the call so later tests in the same process see the dictionary off
    // again.
    text::SetTranslationDictionary({});
    EXPECT_EQ(form.windowTitle(), "Отчёт");
    EXPECT_EQ(label->text(), "Закрыть");
    EXPECT_EQ(button->text(), " Печать");
    EXPECT_EQ(button->toolTip(), "Напечатать отчёт");
    EXPECT_EQ(group->title(), "Страницы");
    EXPECT_EQ(action->text(), "Закрыть");
    // "Close" is a key, but the line edit's text is content rather than a caption, so it stays
    // untranslated.
    EXPECT_EQ(edit->text(), "Close");
}
