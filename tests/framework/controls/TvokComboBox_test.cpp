/*
 * Runs TvokComboBox through tables of scenarios, each on a fresh ComboWindow that holds the combo
 * box, a second edit to take the focus, and counters for the two change signals. The scenarios set
 * values with and without a parallel key list, type into a shown window to check filtering and
 * completion, check the choose-only style, and take rows by keyboard and by mouse. A second table
 * calls TvokPopupForm::Placement as a plain function on fixed rectangles in an 800 by 600 work
 * area. A last test opens a forty-row list near the bottom of the real primary screen and checks
 * that the popup stays inside its available geometry.
 */
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokPopupForm.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using testsupport::PressKey;
using testsupport::TypeText;
using text::Variant;

namespace {

// Three display items. kKeys has one key for each item at the same index, so a key list of the
// same count makes the key the value; with any other count the item text is the value.
const QStringList kItems{"Автоматически", "Вручную", "Отключена"};
const QStringList kKeys{"auto", "manual", "off"};

// A window with the combo box and an edit to move the focus to.
struct ComboWindow {
    // The combo box, the edit and the layout are children of this widget, so Qt deletes them with
    // it. Because QWidget cannot be copied, the struct cannot be copied either, so the this
    // pointer captured by the lambdas stays valid.
    QWidget window;
    TvokComboBox* combo;
    TvokEdit* other;
    // Raised by the lambdas connected in the constructor. Scenarios set them back to zero right
    // before the step whose events they count.
    int changeValue = 0;
    int change = 0;

    // at is the top-left corner of the 300 by 80 window; PopupStaysInsideTheWorkArea passes points
    // near the bottom of the screen.
    explicit ComboWindow(QPoint at = {100, 100}) {
        auto* layout = new QVBoxLayout(&window);
        combo = new TvokComboBox(&window);
        other = new TvokEdit(&window);
        layout->addWidget(combo);
        layout->addWidget(other);
        window.setGeometry(at.x(), at.y(), 300, 80);
        QObject::connect(combo, &TvokComboBox::OnChangeValue, [this] { ++changeValue; });
        QObject::connect(combo, &TvokComboBox::OnChange, [this] { ++change; });
    }
    // Needed only by scenarios that send keys or clicks. It waits until the window is active,
    // gives the combo box the focus, and drains pending events so the first key reaches a focused
    // control.
    void Show() {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        combo->setFocus();
        QApplication::processEvents();
    }
    // Can be null before anything has built the popup, which is why VisibleRows and FocusedRow
    // check it first.
    TvokPopupForm* Popup() { return combo->PopupForm(); }
    QStringList VisibleRows() {
        QStringList rows;
        if (Popup())
            for (TVirtualNode* n : Popup()->Tree()->VisibleNodes())
                rows << TvokPopupForm::Rec(n)->Text;
        return rows;
    }
    // Returns an empty string when there is no popup or when the focused node yields no record.
    QString FocusedRow() {
        const TPopupNodeRec* rec = Popup() ? TvokPopupForm::Rec(Popup()->Tree()->FocusedNode()) : nullptr;
        return rec ? rec->Text : QString();
    }
};

// name goes to SCOPED_TRACE so a failure names its scenario.
struct Scenario {
    const char* name;
    std::function<void(ComboWindow&)> run;
};

} // namespace

// Every scenario gets a new ComboWindow, so counters, focus, style and items never carry from one
// scenario to the next.
TEST(TvokComboBox, EdgeCases) {
    const Scenario scenarios[] = {
        {"keys of another count: the value is the text",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             // Two keys for three items is a count mismatch, so the value stays the item text and
             // the keys play no part.
             w.combo->SetKeyItems({"", ""});
             w.combo->SetVokVal("Вручную");
             EXPECT_EQ(w.combo->text(), "Вручную");
             EXPECT_EQ(w.combo->ItemIndex(), 1);
             EXPECT_EQ(w.combo->GetVokVal().toString(), "Вручную");
         }},
        {"a key for every item: the key is the value and shows its item",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.combo->SetKeyItems(kKeys);
             // "manual" is the key at index 1, so the text shows the second item and the value
             // reads back as that key, as a String. Exactly one OnChangeValue and one OnChange are
             // expected.
             w.combo->SetVokVal("manual");
             EXPECT_EQ(w.combo->text(), "Вручную");
             EXPECT_EQ(w.combo->GetVokVal().kind(), Variant::Kind::String);
             EXPECT_EQ(w.combo->GetVokVal().toString(), "manual");
             EXPECT_EQ(w.changeValue, 1);
             EXPECT_EQ(w.change, 1);
         }},
        {"the value already shown fires nothing",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.combo->SetKeyItems(kKeys);
             w.combo->SetVokVal("manual");
             // Counters are reset after the first set. Setting the same key again, or the text of
             // the item it already shows, must then fire neither signal.
             w.changeValue = w.change = 0;
             w.combo->SetVokVal("manual");
             w.combo->SetVokVal("Вручную");
             EXPECT_EQ(w.changeValue, 0);
             EXPECT_EQ(w.change, 0);
         }},
        {"Null clears the text and reads back as Null",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.combo->SetVokVal("Вручную");
             // Null also resets the index, from 1 to -1.
             w.combo->SetVokVal(Variant::Null());
             EXPECT_EQ(w.combo->text(), "");
             EXPECT_TRUE(w.combo->GetVokVal().isNull());
             EXPECT_EQ(w.combo->ItemIndex(), -1);
         }},
        {"two typed letters filter, select and complete; Backspace completes the first again",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.Show();
             // The two capitals leave one matching row, and the rest of the word is completed and
             // selected. For this seven-letter item that is a selection from 2 covering five
             // letters. After Backspace one typed letter remains, so the completion is redone from
             // position 1 with six letters selected.
             TypeText(w.combo, "Вр");
             EXPECT_TRUE(w.combo->DroppedDown());
             EXPECT_EQ(w.VisibleRows(), QStringList{"Вручную"});
             EXPECT_EQ(w.FocusedRow(), "Вручную");
             EXPECT_EQ(w.combo->text(), "Вручную");
             EXPECT_EQ(w.combo->selectionStart(), 2);
             EXPECT_EQ(w.combo->selectedText(), "учную");
             EXPECT_EQ(w.combo->GetVokVal().toString(), "Вручную");
             PressKey(w.combo, Qt::Key_Backspace, Qt::NoModifier, "\b");
             EXPECT_EQ(w.combo->text(), "Вручную");
             EXPECT_EQ(w.combo->selectionStart(), 1);
             EXPECT_EQ(w.combo->selectedText(), "ручную");
         }},
        {"lower-case letters filter the same but complete nothing",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.Show();
             // Filtering ignores case here, but the text stays exactly as typed and nothing is
             // selected.
             TypeText(w.combo, "вр");
             EXPECT_EQ(w.VisibleRows(), QStringList{"Вручную"});
             EXPECT_EQ(w.FocusedRow(), "Вручную");
             EXPECT_EQ(w.combo->text(), "вр");
             EXPECT_FALSE(w.combo->hasSelectedText());
         }},
        {"Latin letters complete whatever their case",
         [](ComboWindow& w) {
             // Unlike the lower-case Cyrillic case above, a completion happens here. The typed
             // "se" is kept as typed and the remaining four letters of the item are added and
             // selected, giving six letters.
             w.combo->SetItems({"Server", "Client"});
             w.Show();
             TypeText(w.combo, "se");
             EXPECT_EQ(w.combo->text(), "server");
             EXPECT_EQ(w.combo->selectedText(), "rver");
         }},
        {"with DontHideBySearch every row stays and the first matching row is offered",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             // With this flag all three rows stay visible. The tree keeps the two typed letters as
             // its SearchText while the edit shows the completed item.
             w.combo->SetDontHideBySearch(true);
             w.Show();
             TypeText(w.combo, "От");
             EXPECT_EQ(w.VisibleRows(), kItems);
             EXPECT_EQ(w.FocusedRow(), "Отключена");
             EXPECT_EQ(w.combo->text(), "Отключена");
             EXPECT_EQ(w.Popup()->Tree()->SearchText(), "От");
         }},
        {"drop-down list: typed letters never reach the text; the key opens the list into the tree",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             // The choose-only style: the text can only come from a row.
             w.combo->SetStyle(csDropDownList);
             w.Show();
             // The clipboard holds a valid item so that an empty text afterwards shows the paste
             // was refused, and not that the paste failed to match.
             QGuiApplication::clipboard()->setText("Вручную");
             PressKey(w.combo, Qt::Key_V, Qt::ControlModifier, "\x16");
             EXPECT_EQ(w.combo->text(), "") << "no paste into a choose-only list";
             EXPECT_FALSE(w.combo->DroppedDown()) << "a shifted key does not open it";
             // A plain letter opens the list but does not reach the text. The focus moves into the
             // tree only after pending events run, so TreeFocused is checked after processEvents.
             TypeText(w.combo, "в");
             EXPECT_EQ(w.combo->text(), "");
             EXPECT_TRUE(w.combo->DroppedDown());
             QApplication::processEvents();
             EXPECT_TRUE(w.Popup()->TreeFocused());
             // Down and then Return take the second item, which closes the list and sets index 1.
             PressKey(w.combo, Qt::Key_Down);
             PressKey(w.combo, Qt::Key_Return);
             EXPECT_FALSE(w.combo->DroppedDown());
             EXPECT_EQ(w.combo->text(), "Вручную");
             EXPECT_EQ(w.combo->ItemIndex(), 1);
         }},
        {"drop-down list: Alt+Down opens the list",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.combo->SetStyle(csDropDownList);
             w.Show();
             // Alt+Down opens the list in the choose-only style too, and Escape closes it again.
             PressKey(w.combo, Qt::Key_Down, Qt::AltModifier);
             EXPECT_TRUE(w.combo->DroppedDown());
             QApplication::processEvents();
             EXPECT_TRUE(w.Popup()->TreeFocused());
             PressKey(w.combo, Qt::Key_Escape);
             EXPECT_FALSE(w.combo->DroppedDown());
         }},
        {"leaving a text that matches no item puts the value's item back",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.combo->SetKeyItems(kKeys);
             w.Show();
             w.combo->SetVokVal("off");
             // The partial text matches no item and leaves the value "off" unchanged. Moving the
             // focus away puts back the text of the value's item.
             w.combo->setText("Отклю");
             EXPECT_EQ(w.combo->GetVokVal().toString(), "off");
             w.other->setFocus();
             EXPECT_EQ(w.combo->text(), "Отключена");
         }},
        {"with CanHaveCustomText the typed text stays",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.combo->SetKeyItems(kKeys);
             // A public field. With it set, leaving keeps the partial text that the previous
             // scenario saw replaced.
             w.combo->CanHaveCustomText = true;
             w.Show();
             w.combo->SetVokVal("off");
             w.combo->setText("Отклю");
             w.other->setFocus();
             EXPECT_EQ(w.combo->text(), "Отклю");
         }},
        {"ClearPair keeps the items; the next drop-down shows them",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.Show();
             // Dropping down and closing up builds the popup tree. ClearPair then empties the
             // tree's root nodes but keeps Items, and the next DropDown rebuilds all three rows.
             w.combo->DropDown();
             w.combo->CloseUp();
             w.combo->ClearPair();
             EXPECT_EQ(w.Popup()->Tree()->RootNodeCount(), 0);
             EXPECT_EQ(w.combo->Items(), kItems);
             w.combo->DropDown();
             EXPECT_EQ(w.Popup()->Tree()->RootNodeCount(), 3);
         }},
        {"Down moves into the list, Enter takes the row, Escape only closes",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.combo->SetKeyItems(kKeys);
             w.Show();
             // The first Down moves the focus into the tree on the first row, the second Down goes
             // to the next row, and Return takes it. That gives key "manual" and one value change.
             // Reopening and pressing Escape then leaves both the text and the value as they were.
             PressKey(w.combo, Qt::Key_Down);
             QApplication::processEvents();
             ASSERT_TRUE(w.Popup()->TreeFocused());
             EXPECT_EQ(w.FocusedRow(), "Автоматически");
             PressKey(w.combo, Qt::Key_Down);
             PressKey(w.combo, Qt::Key_Return);
             EXPECT_FALSE(w.combo->DroppedDown());
             EXPECT_EQ(w.combo->text(), "Вручную");
             EXPECT_EQ(w.combo->GetVokVal().toString(), "manual");
             EXPECT_EQ(w.changeValue, 1);
             PressKey(w.combo, Qt::Key_Down);
             QApplication::processEvents();
             PressKey(w.combo, Qt::Key_Escape);
             EXPECT_FALSE(w.combo->DroppedDown());
             EXPECT_EQ(w.combo->text(), "Вручную");
         }},
        {"a click on a row takes it",
         [](ComboWindow& w) {
             w.combo->SetItems(kItems);
             w.Show();
             w.combo->DropDown();
             TVirtualSearchStringTree* tree = w.Popup()->Tree();
             // The click goes to the centre of the third row's visual rectangle in the viewport,
             // so the mouse path, not the keyboard path, must take the row and close the list.
             const QRect row = tree->visualRect(tree->Model().IndexOf(tree->AllNodes()[2]));
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
             EXPECT_EQ(w.combo->text(), "Отключена");
             EXPECT_FALSE(w.combo->DroppedDown());
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ComboWindow w;
        s.run(w);
    }
}

TEST(TvokComboBox, PopupPlacementTable) {
    // A fixed work area and a row height of 21 make Placement testable without a screen.
    const QRect work(0, 0, 800, 600);
    const int row = 21;
    // owner is the control's rectangle, height is the requested popup height, and expected is the
    // rectangle Placement must return.
    struct Case {
        const char* name;
        QRect owner;
        int height;
        QRect expected;
    };
    // Traces: at y 400 the control ends at 424, leaving 176 below; keeping one control height of
    // 24 free gives 152. At y 570 the room below minus 24 is negative, so the popup goes above at
    // 570 - 300 = 270. At y 560 the room above is 560, so a 900-pixel request is cut to 560 at y
    // 0. A control from 10 to 590 leaves no room either way, so one row of 21 goes below it at
    // 590.
    const Case cases[] = {
        {"room below: under the control", {10, 100, 200, 24}, 200, {10, 124, 200, 200}},
        {"near the bottom: shortened, one control height kept free", {10, 400, 200, 24}, 300, {10, 424, 200, 152}},
        {"at the bottom: above the control instead of no height", {10, 570, 200, 24}, 300, {10, 270, 200, 300}},
        {"above, no taller than the room there", {10, 560, 200, 24}, 900, {10, 0, 200, 560}},
        {"no room anywhere: one row below", {10, 10, 200, 580}, 300, {10, 590, 200, row}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arguments in order: owner, popup width 200, requested height, row height, work area.
        EXPECT_EQ(TvokPopupForm::Placement(c.owner, 200, c.height, row, work), c.expected);
    }
}

TEST(TvokComboBox, PopupStaysInsideTheWorkArea) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Each distance builds a new window that many pixels above the bottom of the available area.
    // Forty items ask for more height than fits below the control.
    for (int fromBottom : {300, 120, 60, 30}) {
        SCOPED_TRACE(fromBottom);
        ComboWindow w(QPoint(50, work.bottom() - fromBottom));
        for (int i = 0; i < 40; ++i)
            w.combo->AddItem(QString("Строка %1").arg(i));
        w.Show();
        w.combo->DropDown();
        const QRect popup = w.Popup()->geometry();
        // The whole popup rectangle must lie in the work area; the message prints its top and
        // height.
        EXPECT_TRUE(work.contains(popup)) << popup.y() << "+" << popup.height();
        // The popup must still show at least one full row.
        EXPECT_GE(popup.height(), w.combo->ItemHeight() + 1);
        w.combo->CloseUp();
    }
}
