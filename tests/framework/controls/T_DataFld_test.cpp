/*
 * Tests T_DataFld, a binding that holds a value and a display value and reaches a control only
 * through its getter and setter callbacks. It also tests the bound controls, which push the user's
 * edits into their DataFld but not values set by the program. The fixture binds to a plain Variant
 * and counts setter calls, so the tests can see exactly when a write reaches the "control".
 */
#include "framework/controls/T_DataFld.h"
#include "framework/controls/TvokFilenameEdit.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/qt/ModalHooks.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using text::Variant;

namespace {

// A binding whose getter and setter count their calls on a plain value.
struct FieldFixture {
    Variant control = Variant::Null();
    int sets = 0;
    // The setter both counts and stores, so tests can see whether a write happened, not only what
    // the value ended as.
    T_DataFld field{"edName",
                    [this] { return control; },
                    [this](const Variant& v) {
                        ++sets;
                        control = v;
                    },
                    "T",
                    "NAME",
                    "Text",
                    0,
                    true,
                    "Не заполнено",
                    nullptr};
};

template <class Control>
T_DataFld BindTo(Control& c) {
    // Both callbacks capture the control by reference, so the control must outlive the returned
    // field.
    return T_DataFld("c", [&c] { return c.GetVokVal(); }, [&c](const Variant& v) { c.SetVokVal(v); }, "", "", "", 0,
                     true, "", nullptr);
}

} // namespace

TEST(T_DataFld, CreatedWithNullValuesAndNoLookup) {
    FieldFixture f;
    EXPECT_TRUE(f.field.Value().isNull());
    EXPECT_TRUE(f.field.ValueDisplay().isNull());
    EXPECT_FALSE(f.field.IsLookup());
    EXPECT_EQ(f.field.IfNullWarning(), "Не заполнено");
}

TEST(T_DataFld, ValueGoesToTheControlUnlessLookupAndDisplayOnlyForLookup) {
    FieldFixture f;
    f.field.SetValue("a");
    EXPECT_EQ(f.control.toString(), "a");
    f.field.SetValueDisplay("shown");
    EXPECT_EQ(f.control.toString(), "a");

    int lookupTable = 0;
    // Any non-null lookup pointer turns the field into a lookup: from then on SetValue stays in
    // the field and SetValueDisplay goes to the control.
    f.field.DataFldLookup = &lookupTable;
    f.field.SetValue("b");
    EXPECT_EQ(f.control.toString(), "a");
    EXPECT_EQ(f.field.Value().toString(), "b");
    f.field.SetValueDisplay("Бэ");
    EXPECT_EQ(f.control.toString(), "Бэ");
}

TEST(T_DataFld, CopyToControlsWritesOnlyAChangedValue) {
    FieldFixture f;
    f.field.vvValue = Variant::Null();
    f.field.CopyToControls(); // Null and Null are the same
    EXPECT_EQ(f.sets, 0);
    f.field.vvValue = "5";
    f.control = 5;
    // The comparison is by value, so the string "5" against the integer 5 causes no write.
    f.field.CopyToControls(); // "5" and 5 are the same value
    EXPECT_EQ(f.sets, 0);
    f.field.vvValue = Variant();
    f.field.CopyToControls(); // Empty is not 5
    EXPECT_EQ(f.sets, 1);
    EXPECT_TRUE(f.control.isEmpty());
}

TEST(T_DataFld, CopyFromControls) {
    FieldFixture f;
    f.control = "z";
    f.field.vvValueDisplay = "d";
    f.field.CopyFromControls();
    EXPECT_EQ(f.field.Value().toString(), "z");
    // Reading from the control also resets the display value to null.
    EXPECT_TRUE(f.field.ValueDisplay().isNull());

    T_DataFld bare("c", nullptr, nullptr, "", "", "", 0, false, "", nullptr);
    bare.vvValue = 1;
    // With no getter, the value read back is null, whatever the field held before.
    bare.CopyFromControls();
    EXPECT_TRUE(bare.Value().isNull());
}

TEST(BoundControls, UserEditReachesDataFldProgrammaticSetDoesNot) {
    TvokMemo memo;
    T_DataFld field = BindTo(memo);
    memo.DataFld = &field;

    memo.SetVokVal("из программы");
    EXPECT_TRUE(field.Value().isNull()) << "a programmatic write must not reach the data field";

    memo.moveCursor(QTextCursor::End);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "ok");
    // The Return key enters the value as CR LF between the two lines.
    EXPECT_EQ(field.Value().toString(), "из программы\r\nok");

    // The field writing back through the setter finds the text unchanged: no loop.
    int changes = 0;
    QObject::connect(&memo, &TvokMemo::OnChange, [&] { ++changes; });
    field.SetValue(memo.GetVokVal());
    EXPECT_EQ(changes, 0);
}

TEST(BoundControls, FilenameEditAndRadioGroupMirrorUserChoices) {
    TvokFilenameEdit edit;
    T_DataFld fileField = BindTo(edit);
    edit.DataFld = &fileField;
    ModalHooks::SetFileNameAnswerer([](const QString&, const QString&) { return QString("/tmp/база.fdb"); });
    edit.Browse();
    // The answerer returns a fixed path without a dialog; the guards are installed only after
    // Browse.
    testsupport::InstallModalGuards();
    EXPECT_EQ(fileField.Value().toString(), "/tmp/база.fdb");
    edit.SetVokVal(Variant::Null());
    EXPECT_EQ(fileField.Value().toString(), "/tmp/база.fdb");

    TvokRadioGroup group;
    group.SetItems({"a", "b", "c"});
    T_DataFld groupField = BindTo(group);
    group.DataFld = &groupField;
    // Setting the value from the program leaves the field null; only the click below reaches it.
    group.SetVokVal(0);
    EXPECT_TRUE(groupField.Value().isNull());
    auto buttons = group.findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    buttons[2]->click(); // as the user's click
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(groupField.Value().toInt(), 2);
}
