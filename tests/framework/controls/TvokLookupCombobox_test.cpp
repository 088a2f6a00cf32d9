// The lookup combo box over a small data set in memory: its value is a row's
// key, typing only searches, leaving puts the value's text back, extra
// fields become columns, a JSON text describes the columns, and a filter
// hides rows (and a value that no longer passes it).
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLookupCombobox.h"
#include "framework/controls/TvokPopupForm.h"
#include "tests/framework/controls/MemoryDataSet.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using testsupport::PressKey;
using testsupport::TypeText;
using text::Variant;

namespace {

// Four rows keyed by DEP_ID. Row 9 is the only inactive one, rows 1 and 12 share a city, and rows
// 7 and 9 are each in a city of their own, which the filter scenarios rely on.
MemoryDataSet Departments() {
    return MemoryDataSet({"DEP_ID", "NAME", "CITY", "IS_ACTIVE"},
                         {{1, "Центральный склад", "Москва", 1},
                          {7, "Склад №7 «Северный»", "Мурманск", 1},
                          {9, "Закрытый филиал", "Тверь", 0},
                          {12, "Цех упаковки", "Москва", 1}});
}

// A window with the lookup combo box and an edit to move the focus to.
// What the handlers record is declared first: it outlives the window, whose
// destruction still moves the focus and so fires the handlers.
struct LookupWindow {
    // Every Fill passes this set to FillPopupTree.
    MemoryDataSet ds = Departments();
    int changeValue = 0;
    // Holds lvLockSynch as it was at each OnChange, which shows whether the lock was on while the
    // text changed.
    std::vector<bool> lockInChange;
    // Keeps one order of entries, both from OnChangeValue and from the lambdas queued in the
    // AsyncChangeEvent scenario.
    std::vector<std::string> events;
    QWidget window;
    TvokLookupCombobox* lookup;
    TvokEdit* other;

    LookupWindow() {
        auto* layout = new QVBoxLayout(&window);
        lookup = new TvokLookupCombobox(&window);
        other = new TvokEdit(&window);
        layout->addWidget(lookup);
        layout->addWidget(other);
        window.setGeometry(100, 100, 320, 80);
        QObject::connect(lookup, &TvokLookupCombobox::OnChangeValue, [this] {
            ++changeValue;
            events.push_back("change " + lookup->GetVokVal().toString());
        });
        QObject::connect(lookup, &TvokLookupCombobox::OnChange, [this] { lockInChange.push_back(lookup->lvLockSynch); });
    }
    // The key is always DEP_ID. listField is a semicolon list whose first field gives the text and
    // whose others become extra columns; columnProps is an optional JSON text of column
    // descriptions.
    void Fill(const QString& listField = "NAME", const QString& columnProps = QString()) {
        lookup->FillPopupTree(ds, "DEP_ID", listField, columnProps);
    }
    void Show() {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        lookup->setFocus();
        QApplication::processEvents();
    }
    TvokPopupForm* Popup() { return lookup->PopupForm(); }
    QStringList VisibleRows() {
        QStringList rows;
        for (TVirtualNode* n : Popup()->Tree()->VisibleNodes())
            rows << TvokPopupForm::Rec(n)->Text;
        return rows;
    }
    QString FocusedRow() {
        const TPopupNodeRec* rec = TvokPopupForm::Rec(Popup()->Tree()->FocusedNode());
        return rec ? rec->Text : QString();
    }
    // Counts rows in AllNodes, which still includes rows a filter hides. column 0 is the text, and
    // later columns are the extra fields.
    QString Cell(int row, int column) {
        return Popup()->Tree()->GetText(Popup()->Tree()->AllNodes()[static_cast<size_t>(row)], column);
    }
};

// As in ComboWindow's tests, name goes to SCOPED_TRACE.
struct Scenario {
    const char* name;
    std::function<void(LookupWindow&)> run;
};

} // namespace

TEST(TvokLookupCombobox, ValueTextAndEvents) {
    const Scenario scenarios[] = {
        {"a row's key shows its text; the old value is kept; one change event while the lock is on",
         [](LookupWindow& w) {
             w.Fill();
             // The first set moves the value from Null to 7. It gives one OnChangeValue and
             // exactly one OnChange seen with the lock on, and the lock is off again afterwards.
             w.lookup->SetVokVal(7);
             EXPECT_EQ(w.lookup->text(), "Склад №7 «Северный»");
             EXPECT_EQ(w.lookup->GetVokVal().toInt(), 7);
             EXPECT_TRUE(w.lookup->OldValue().isNull());
             EXPECT_EQ(w.changeValue, 1);
             EXPECT_EQ(w.lockInChange, std::vector<bool>{true});
             EXPECT_FALSE(w.lookup->lvLockSynch);
             w.lookup->SetVokVal(1);
             EXPECT_EQ(w.lookup->text(), "Центральный склад");
             EXPECT_EQ(w.lookup->OldValue().toInt(), 7);
             EXPECT_EQ(w.changeValue, 2);
         }},
        {"the value already held does nothing, not even a text refresh",
         [](LookupWindow& w) {
             w.Fill();
             w.lookup->SetVokVal(7);
             // The typed text must survive a set to the same value, whether given as the integer 7
             // or the double 7.0. OldValue stays Null because only the first set changed anything.
             w.lookup->setText("что-то набрано");
             w.changeValue = 0;
             w.lookup->SetVokVal(7);
             w.lookup->SetVokVal(Variant(7.0));
             EXPECT_EQ(w.lookup->text(), "что-то набрано");
             EXPECT_EQ(w.changeValue, 0);
             EXPECT_EQ(w.lookup->OldValue().kind(), Variant::Kind::Null);
         }},
        {"Empty and Null both make the value Null and empty the text",
         [](LookupWindow& w) {
             w.Fill();
             // A default Variant and Variant::Null() must both end up as Null with an empty text,
             // each starting from value 9.
             for (const Variant& blank : {Variant(), Variant::Null()}) {
                 w.lookup->SetVokVal(9);
                 w.lookup->SetVokVal(blank);
                 EXPECT_TRUE(w.lookup->GetVokVal().isNull());
                 EXPECT_EQ(w.lookup->text(), "");
             }
         }},
        {"with AsyncChangeEvent the event comes once, after what the queue held",
         [](LookupWindow& w) {
             w.Fill();
             // Two lambdas are posted to the event queue, one before and one after the set. The
             // expected log puts the change event between them, so it is queued at SetVokVal time,
             // while the text changes at once.
             w.lookup->SetAsyncChangeEvent(true);
             QMetaObject::invokeMethod(qApp, [&w] { w.events.push_back("queued before"); }, Qt::QueuedConnection);
             w.lookup->SetVokVal(12);
             QMetaObject::invokeMethod(qApp, [&w] { w.events.push_back("queued after"); }, Qt::QueuedConnection);
             EXPECT_EQ(w.changeValue, 0) << "not while SetVokVal runs";
             EXPECT_EQ(w.lookup->text(), "Цех упаковки");
             QApplication::processEvents();
             EXPECT_EQ(w.events, (std::vector<std::string>{"queued before", "change 12", "queued after"}));
         }},
        {"a caller's text stays while TextIsSet and the value is Null; SetVokVal ends that",
         [](LookupWindow& w) {
             // The text and the flag are set before any list exists, and the fill keeps that text.
             // A value with no row, 99, clears the flag and empties the text.
             w.lookup->setText("Склад из другого списка");
             w.lookup->TextIsSet = true;
             w.Fill();
             EXPECT_EQ(w.lookup->text(), "Склад из другого списка");
             w.lookup->SetVokVal(99);
             EXPECT_FALSE(w.lookup->TextIsSet);
             EXPECT_EQ(w.lookup->text(), "") << "a value without a row";
         }},
        {"without a list every lookup answers empty and the text stays empty",
         [](LookupWindow& w) {
             // Before any fill, the value is still stored but every lookup method returns Null or
             // empty. A later Fill picks up the stored 7 and shows its text.
             EXPECT_FALSE(w.lookup->PopupIsCreated());
             w.lookup->SetVokVal(7);
             EXPECT_EQ(w.lookup->text(), "");
             EXPECT_EQ(w.lookup->GetVokVal().toInt(), 7);
             EXPECT_EQ(w.lookup->RecordCount(), 0);
             EXPECT_TRUE(w.lookup->GetRecordValue(7).isNull());
             EXPECT_TRUE(w.lookup->KeyValueSelectedInTree().isNull());
             EXPECT_TRUE(w.lookup->GetFirstRecordNotWithKeyValue(7).isEmpty());
             w.Fill();
             EXPECT_EQ(w.lookup->text(), "Склад №7 «Северный»") << "the fill shows the value's text";
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        LookupWindow w;
        s.run(w);
    }
}

TEST(TvokLookupCombobox, TypingSearchesOnly) {
    const Scenario scenarios[] = {
        {"typed Cyrillic letters filter and complete without setting the value; leaving puts its text back",
         [](LookupWindow& w) {
             // The value 7 is set before Show and the counter is reset, so any change event from
             // typing would show. Typing three letters completes a twelve-character text, leaving
             // nine selected, while the value stays 7. After Escape, leaving puts row 7's text
             // back.
             w.Fill();
             w.lookup->SetVokVal(7);
             w.changeValue = 0;
             w.Show();
             w.lookup->selectAll();
             TypeText(w.lookup, "Цех");
             EXPECT_TRUE(w.lookup->DroppedDown());
             EXPECT_EQ(w.VisibleRows(), QStringList{"Цех упаковки"});
             EXPECT_EQ(w.FocusedRow(), "Цех упаковки");
             EXPECT_EQ(w.lookup->text(), "Цех упаковки");
             EXPECT_EQ(w.lookup->selectedText(), " упаковки");
             EXPECT_EQ(w.lookup->GetVokVal().toInt(), 7);
             EXPECT_EQ(w.changeValue, 0);
             PressKey(w.lookup, Qt::Key_Escape);
             EXPECT_FALSE(w.lookup->DroppedDown());
             w.other->setFocus();
             EXPECT_EQ(w.lookup->text(), "Склад №7 «Северный»");
         }},
        {"lower-case letters find the row too, and Enter takes it",
         [](LookupWindow& w) {
             w.Fill();
             w.Show();
             // The typed lower-case letters stay in front and the rest of the row's text is added
             // in lower case. Return then replaces the whole text with the row's own text and sets
             // value 1.
             TypeText(w.lookup, "цен");
             EXPECT_EQ(w.VisibleRows(), QStringList{"Центральный склад"});
             EXPECT_EQ(w.lookup->text(), "центральный склад") << "completed behind the typed letters as typed";
             EXPECT_EQ(w.lookup->selectedText(), "тральный склад");
             EXPECT_TRUE(w.lookup->GetVokVal().isNull());
             PressKey(w.lookup, Qt::Key_Return);
             EXPECT_FALSE(w.lookup->DroppedDown());
             EXPECT_EQ(w.lookup->text(), "Центральный склад");
             EXPECT_EQ(w.lookup->GetVokVal().toInt(), 1);
             EXPECT_EQ(w.changeValue, 1);
         }},
        {"a typed text and leaving with a Null value leave an empty text",
         [](LookupWindow& w) {
             w.Fill();
             w.Show();
             // A search that found rows does not set a value, so leaving with a Null value empties
             // the text.
             TypeText(w.lookup, "Скл");
             PressKey(w.lookup, Qt::Key_Escape);
             w.other->setFocus();
             EXPECT_EQ(w.lookup->text(), "");
             EXPECT_TRUE(w.lookup->GetVokVal().isNull());
         }},
        {"Backspace down to an empty text makes the value Null",
         [](LookupWindow& w) {
             w.Fill();
             w.lookup->SetVokVal(1);
             w.Show();
             // With the whole text selected, one Backspace empties it. That makes the value Null
             // with OldValue 1 and fires exactly one change.
             w.lookup->selectAll();
             w.changeValue = 0;
             PressKey(w.lookup, Qt::Key_Backspace, Qt::NoModifier, "\b");
             EXPECT_EQ(w.lookup->text(), "");
             EXPECT_TRUE(w.lookup->GetVokVal().isNull());
             EXPECT_EQ(w.lookup->OldValue().toInt(), 1);
             EXPECT_EQ(w.changeValue, 1);
         }},
        {"Delete of a part keeps the value; Backspace and Delete do not open the list",
         [](LookupWindow& w) {
             w.Fill();
             w.lookup->SetVokVal(1);
             w.Show();
             // Deleting only the first letter changes the text but not the value, and opens no
             // list.
             w.lookup->setCursorPosition(0);
             PressKey(w.lookup, Qt::Key_Delete);
             EXPECT_EQ(w.lookup->text(), "ентральный склад");
             EXPECT_EQ(w.lookup->GetVokVal().toInt(), 1);
             EXPECT_FALSE(w.lookup->DroppedDown());
         }},
        {"cut and paste are refused while VokReadOnly; otherwise a cut to nothing makes the value Null",
         [](LookupWindow& w) {
             w.Fill();
             w.lookup->SetVokVal(9);
             w.Show();
             // While read-only, cut and paste must leave both the text and the clipboard as they
             // were. Once writable again, cutting the whole text fills the clipboard and makes the
             // value Null.
             w.lookup->SetVokReadOnly(true);
             QGuiApplication::clipboard()->setText("вставка");
             w.lookup->selectAll();
             PressKey(w.lookup, Qt::Key_X, Qt::ControlModifier, "\x18");
             PressKey(w.lookup, Qt::Key_V, Qt::ControlModifier, "\x16");
             EXPECT_EQ(w.lookup->text(), "Закрытый филиал");
             EXPECT_EQ(QGuiApplication::clipboard()->text(), "вставка");
             w.lookup->SetVokReadOnly(false);
             w.lookup->selectAll();
             PressKey(w.lookup, Qt::Key_X, Qt::ControlModifier, "\x18");
             EXPECT_EQ(QGuiApplication::clipboard()->text(), "Закрытый филиал");
             EXPECT_TRUE(w.lookup->GetVokVal().isNull());
         }},
        {"a click opens the list only when the control was not focused before",
         [](LookupWindow& w) {
             w.Fill();
             w.Show();
             // The first click moves the focus in from the other edit and opens the list. After
             // ManualHide, a click on the already focused control does not open it again.
             w.other->setFocus();
             QTest::mouseClick(w.lookup, Qt::LeftButton);
             EXPECT_TRUE(w.lookup->DroppedDown());
             w.lookup->ManualHide();
             EXPECT_FALSE(w.lookup->DroppedDown());
             QTest::mouseClick(w.lookup, Qt::LeftButton);
             EXPECT_FALSE(w.lookup->DroppedDown());
         }},
        {"the list opens at the value's row; a button handler replaces the list",
         [](LookupWindow& w) {
             w.Fill();
             // The list opens with the value's row, 9, focused in the tree. Once a handler is
             // connected to OnButtonClick, DoButtonClick calls it once and the list stays closed.
             w.lookup->SetVokVal(9);
             w.Show();
             w.lookup->DropDown();
             EXPECT_TRUE(w.lookup->DroppedDown());
             EXPECT_EQ(w.FocusedRow(), "Закрытый филиал");
             EXPECT_EQ(w.lookup->KeyValueSelectedInTree().toInt(), 9);
             w.lookup->ManualHide();
             int clicks = 0;
             QObject::connect(w.lookup, &TsComboEdit::OnButtonClick, [&clicks] { ++clicks; });
             w.lookup->DoButtonClick();
             EXPECT_EQ(clicks, 1);
             EXPECT_FALSE(w.lookup->DroppedDown());
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        LookupWindow w;
        s.run(w);
    }
}

TEST(TvokLookupCombobox, RowsColumnsAndFilter) {
    const Scenario scenarios[] = {
        {"three fields: the first is the text, the other two extra columns",
         [](LookupWindow& w) {
             // Three fields give three columns. Cell(2, 2) is row 9's IS_ACTIVE as text.
             // GetRecordValue finds a field whatever its case, gives the text field when no field
             // or the whole list is named, and returns Null for the key field and for an unknown
             // key.
             w.Fill("NAME;CITY;IS_ACTIVE");
             EXPECT_EQ(w.Popup()->Tree()->Header().Columns().Count(), 3);
             EXPECT_EQ(w.Cell(1, 0), "Склад №7 «Северный»");
             EXPECT_EQ(w.Cell(1, 1), "Мурманск");
             EXPECT_EQ(w.Cell(2, 2), "0");
             EXPECT_EQ(w.lookup->GetRecordValue(9, "IS_ACTIVE").toInt(), 0);
             EXPECT_EQ(w.lookup->GetRecordValue(9, "city").toString(), "Тверь");
             EXPECT_EQ(w.lookup->GetRecordValue(9).toString(), "Закрытый филиал");
             EXPECT_EQ(w.lookup->GetRecordValue(9, "NAME;CITY;IS_ACTIVE").toString(), "Закрытый филиал");
             EXPECT_TRUE(w.lookup->GetRecordValue(9, "DEP_ID").isNull()) << "not an extra field";
             EXPECT_TRUE(w.lookup->GetRecordValue(99, "CITY").isNull());
         }},
        {"a refill reuses the columns; a refresh keeps the fields and shows the value's new text",
         [](LookupWindow& w) {
             // The second fill with two fields drops the column count to 2. The refresh with a
             // one-row set keeps NAME and CITY, shows row 7's new text and puts its city in column
             // 1.
             w.Fill("NAME;CITY;IS_ACTIVE");
             w.Fill("NAME;CITY");
             EXPECT_EQ(w.Popup()->Tree()->Header().Columns().Count(), 2);
             w.lookup->SetVokVal(7);
             MemoryDataSet renamed({"DEP_ID", "NAME", "CITY"}, {{7, "Склад «Север»", "Мурманск"}});
             w.lookup->RefreshPopupTree(renamed);
             EXPECT_EQ(w.lookup->RecordCount(), 1);
             EXPECT_EQ(w.lookup->text(), "Склад «Север»");
             EXPECT_EQ(w.Cell(0, 1), "Мурманск");
         }},
        {"a field the data set lacks raises the data set's error",
         [](LookupWindow& w) {
             // A wrong key, a wrong text field and a wrong extra field in turn. Each must throw
             // invalid_argument whose message holds the expected substring, and ADD_FAILURE marks
             // a call that returns normally.
             for (const auto& [key, list] : {std::pair{"DEP_NO", "NAME"}, std::pair{"DEP_ID", "TITLE"},
                                             std::pair{"DEP_ID", "NAME;REGION"}}) {
                 SCOPED_TRACE(list);
                 try {
                     w.lookup->FillPopupTree(w.ds, key, list);
                     ADD_FAILURE() << "no error";
                 } catch (const std::invalid_argument& e) {
                     EXPECT_NE(std::string(e.what()).find("не найдено"), std::string::npos) << e.what();
                 }
             }
         }},
        {"rows of the program's own go on top; first, other and selected keys",
         [](LookupWindow& w) {
             // Key 0 is added on top, so five records. Asking for the first record that is not 0
             // skips that row and gives 1; for 5, which no row has, it gives 0. LocateByText moves
             // only the tree's selection, while GoToFirstRecord sets the value to the top row.
             w.Fill();
             w.lookup->AddNonDSItem(0, "Все склады");
             EXPECT_EQ(w.lookup->RecordCount(), 5);
             EXPECT_EQ(w.Cell(0, 0), "Все склады");
             EXPECT_EQ(w.lookup->GetFirstRecordNotWithKeyValue(0).toInt(), 1);
             EXPECT_EQ(w.lookup->GetFirstRecordNotWithKeyValue(5).toInt(), 0);
             w.lookup->LocateByText("Закрытый филиал");
             EXPECT_EQ(w.lookup->KeyValueSelectedInTree().toInt(), 9);
             w.lookup->GoToFirstRecord();
             EXPECT_EQ(w.lookup->GetVokVal().toInt(), 0);
             EXPECT_EQ(w.lookup->text(), "Все склады");
         }},
        {"a filter by an extra field hides other rows and clears a value whose row has another value",
         [](LookupWindow& w) {
             // Filtering by city hides row 7, so value 7 is cleared. Typing then searches only the
             // filtered rows: one letter matches both, and two more leave one row.
             w.Fill("NAME;CITY");
             w.lookup->SetVokVal(7);
             w.Show();
             w.lookup->DropDown();
             w.lookup->SetRecordsFilter("CITY", "Москва");
             EXPECT_EQ(w.VisibleRows(), (QStringList{"Центральный склад", "Цех упаковки"}));
             EXPECT_TRUE(w.lookup->GetVokVal().isNull());
             EXPECT_EQ(w.lookup->text(), "");
             TypeText(w.lookup, "Ц");
             EXPECT_EQ(w.VisibleRows(), (QStringList{"Центральный склад", "Цех упаковки"}));
             TypeText(w.lookup, "ех");
             EXPECT_EQ(w.VisibleRows(), (QStringList{"Цех упаковки"}));
         }},
        {"a value whose row passes the filter stays; rows of the program's own pass any filter",
         [](LookupWindow& w) {
             // Row 12 passes the city filter, so its value stays. The program's row 0 passes both
             // city filters. An empty field with Null lifts the filter and shows all five rows
             // again.
             w.Fill("NAME;CITY");
             w.lookup->AddNonDSItem(0, "Все склады");
             w.lookup->SetVokVal(12);
             w.lookup->SetRecordsFilter("CITY", "Москва");
             EXPECT_EQ(w.lookup->GetVokVal().toInt(), 12);
             EXPECT_EQ(w.VisibleRows(), (QStringList{"Все склады", "Центральный склад", "Цех упаковки"}));
             w.lookup->SetVokVal(0);
             w.lookup->SetRecordsFilter("CITY", "Тверь");
             EXPECT_EQ(w.lookup->GetVokVal().toInt(), 0);
             w.lookup->SetRecordsFilter("", Variant::Null());
             EXPECT_EQ(w.VisibleRows().size(), 5);
         }},
        {"a filter value no row's field can be compared with hides those rows, and ends nothing",
         [](LookupWindow& w) {
             // A text compared with an integer field matches no row. All rows are hidden and the
             // value is cleared, with no exception thrown.
             w.Fill("NAME;IS_ACTIVE");
             w.lookup->SetVokVal(1);
             w.lookup->SetRecordsFilter("IS_ACTIVE", "да");
             EXPECT_TRUE(w.VisibleRows().isEmpty());
             EXPECT_TRUE(w.lookup->GetVokVal().isNull());
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        LookupWindow w;
        s.run(w);
    }
}

TEST(TvokLookupCombobox, ColumnDescriptionTable) {
    struct Case {
        const char* name;
        const char* listField;
        const char* props;
        int firstWidth;   // -1: not checked
        bool header;      // shown
        bool secondShown; // the extra column
        // Expected popup width as the sum of visible column widths. The test adds the control's
        // height to it before comparing.
        int popupWidth;   // over the control's height; -1: left as it was
        int autoSize;
    };
    // The control gets a fixed width of 100, and its window 20 pixels more.
    const int controlWidth = 100;
    // Case 1: only the first column is visible, so its 120 sets the popup width. Case 2: the width
    // given as text, 90, plus 60 gives 150. Case 3: a visible column without a width leaves the
    // popup as the plain fill made it. Cases 4 and 5 are not a JSON array and change nothing.
    const Case cases[] = {
        {"width and caption, second column hidden", "NAME;CITY", R"([{"Width":120,"Caption":"Склад"},{"Visible":false}])",
         120, true, false, 120, -1},
        {"widths as text, an auto-size column", "NAME;CITY", R"([{"Width":"90","AutoResize":true},{"Width":60}])", -1,
         false, true, 150, 0},
        {"a visible column without a width leaves the popup's width", "NAME;CITY", R"([{"Width":120},{"Caption":"Город"}])",
         -1, true, true, -1, 0},
        {"not a JSON array: ignored", "NAME;CITY", R"({"Width":120})", -1, false, true, -1, 0},
        {"not JSON at all: ignored", "NAME;CITY", "ширина 120", -1, false, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookupWindow w;
        w.window.setFixedWidth(controlWidth + 20);
        w.lookup->setFixedWidth(controlWidth);
        w.Fill(c.listField);
        // The width after a fill without descriptions is the reference for cases whose popupWidth
        // is -1.
        const int widthBefore = w.Popup()->width();
        w.Fill(c.listField, c.props);
        TVirtualStringTree* tree = w.Popup()->Tree();
        if (c.firstWidth >= 0) {
            EXPECT_EQ(tree->Header().Columns().Items(0)->Width(), c.firstWidth);
        }
        EXPECT_EQ(tree->Header().Visible(), c.header);
        EXPECT_EQ(tree->Header().Columns().Items(1)->Visible(), c.secondShown);
        EXPECT_EQ(w.Popup()->width(), c.popupWidth < 0 ? widthBefore : c.popupWidth + w.lookup->height());
        EXPECT_EQ(w.Popup()->AutoSizeIndex(), c.autoSize);
    }
}

TEST(TvokLookupCombobox, ColumnDescriptionErrorsReachTheCaller) {
    LookupWindow w;
    // A third object for two columns must throw out_of_range, and an element that is not an object
    // must throw invalid_argument. An empty array is accepted and the four rows are still loaded.
    EXPECT_THROW(w.Fill("NAME;CITY", R"([{"Width":120},{"Visible":false},{"Width":40}])"), std::out_of_range)
        << "a third object for two columns";
    EXPECT_THROW(w.Fill("NAME;CITY", R"([{"Width":120},7])"), std::invalid_argument) << "an element that is no object";
    w.Fill("NAME;CITY", "[]");
    EXPECT_EQ(w.lookup->RecordCount(), 4);
}

TEST(TvokLookupCombobox, DropDownWidthStaysOnTheScreen) {
    LookupWindow w;
    w.Show();
    const QRect screen = w.lookup->screen()->geometry();
    const int left = w.lookup->mapToGlobal(QPoint(0, 0)).x();
    // Too narrow a width is raised to the control's width. A width that fits is kept. One past the
    // screen is cut to reach exactly the screen's right edge from the control's left side.
    w.lookup->SetDropDownWidth(20);
    EXPECT_EQ(w.lookup->DropDownWidth(), w.lookup->width());
    w.lookup->SetDropDownWidth(w.lookup->width() + 50);
    EXPECT_EQ(w.lookup->DropDownWidth(), w.lookup->width() + 50);
    w.lookup->SetDropDownWidth(screen.width() * 2);
    EXPECT_EQ(w.lookup->DropDownWidth(), screen.x() + screen.width() - left);
}

TEST(TvokLookupCombobox, AHeaderLeavesEveryRowInSight) {
    LookupWindow w;
    w.Fill("NAME;CITY", R"([{"Width":200,"Caption":"Склад"},{"Width":100,"Caption":"Город"}])");
    w.Show();
    w.lookup->DropDown();
    QApplication::processEvents();
    TVirtualStringTree* tree = w.Popup()->Tree();
    ASSERT_TRUE(tree->Header().Visible());
    EXPECT_EQ(w.VisibleRows().size(), 4);
    // The header is shown and all four rows are visible, so the vertical scroll bar's maximum must
    // be 0.
    EXPECT_EQ(tree->verticalScrollBar()->maximum(), 0) << "four rows under the header need no scrolling";
    w.lookup->CloseUp();
}
