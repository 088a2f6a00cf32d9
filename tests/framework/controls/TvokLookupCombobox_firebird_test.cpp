// The lookup combo box filled from real query results on the fixture
// database (WIN1251, Cyrillic texts): keys, texts and extra columns as the
// server returns them, the search while typing, and a filter by a field.
#include "framework/controls/TvokLookupCombobox.h"
#include "framework/controls/TvokPopupForm.h"
#include "framework/db/TmpQuery.h"
#include "tests/framework/db/FbFixture.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::TypeText;
using text::Variant;

namespace {

// SetUp connects con_ through the fixture and asserts the connection before it builds the lookup.
// TearDown disconnects before the base class tears down.
class LookupOnDatabase : public FbFixture {
protected:
    void SetUp() override {
        FbFixture::SetUp();
        Connect(con_);
        ASSERT_TRUE(con_.IsConnected());
        window_.setGeometry(100, 100, 360, 60);
        // lookup_ is a child of window_ and is deleted with it. Because window_ is declared after
        // con_, it is destroyed before con_.
        lookup_ = new TvokLookupCombobox(&window_);
        lookup_->setGeometry(10, 10, 340, 26);
    }
    void TearDown() override {
        con_.Disconnect();
        FbFixture::TearDown();
    }
    void Show() {
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        lookup_->setFocus();
    }
    QStringList VisibleRows() {
        QStringList rows;
        for (TVirtualNode* n : lookup_->PopupForm()->Tree()->VisibleNodes())
            rows << TvokPopupForm::Rec(n)->Text;
        return rows;
    }

    TConDB con_;
    QWidget window_;
    TvokLookupCombobox* lookup_ = nullptr;
};

} // namespace

TEST_F(LookupOnDatabase, GoodsWithTwoExtraColumns) {
    // GOODS_ID is the key, NAME the text, and CODE and PRICE extra columns. The third column
    // description sets a width and no caption.
    auto ds = GiveMeResultSet_("select GOODS_ID, NAME, CODE, PRICE from GOODS order by GOODS_ID", {}, con_.RdTr());
    lookup_->FillPopupTree(*ds, "GOODS_ID", "NAME;CODE;PRICE",
                           R"([{"Width":200,"Caption":"Товар"},{"Width":90,"Caption":"Код"},{"Width":60}])");
    ASSERT_EQ(lookup_->RecordCount(), 1000);
    lookup_->SetVokVal(12);
    EXPECT_EQ(lookup_->text(), "Товар №12 «Ёлочка»");
    EXPECT_EQ(lookup_->GetRecordValue(12, "CODE").toString(), "Т-000012");
    EXPECT_DOUBLE_EQ(lookup_->GetRecordValue(12, "PRICE").toDouble(), 136.5);
    // The popup's width is the three column widths, 200 + 90 + 60 = 350, plus the control's
    // height.
    EXPECT_EQ(lookup_->PopupForm()->width(), 350 + lookup_->height());
    EXPECT_TRUE(lookup_->PopupForm()->Tree()->Header().Visible());

    Show();
    // Selecting everything first makes the typed text replace the shown one.
    lookup_->selectAll();
    // The lower-case search matches every row that begins with the number 99, so 99 and 990 to 999
    // give eleven rows. The value stays 12 until a row is taken.
    TypeText(lookup_, "товар №99");
    EXPECT_EQ(VisibleRows(), (QStringList{"Товар №99 «Ёлочка»", "Товар №990 «Ёлочка»", "Товар №991 «Ёлочка»",
                                          "Товар №992 «Ёлочка»", "Товар №993 «Ёлочка»", "Товар №994 «Ёлочка»",
                                          "Товар №995 «Ёлочка»", "Товар №996 «Ёлочка»", "Товар №997 «Ёлочка»",
                                          "Товар №998 «Ёлочка»", "Товар №999 «Ёлочка»"}));
    EXPECT_EQ(lookup_->GetVokVal().toInt(), 12) << "typing only searches";
    // Return takes the focused row, 99, and OldValue keeps the previous 12.
    testsupport::PressKey(lookup_, Qt::Key_Return);
    EXPECT_EQ(lookup_->GetVokVal().toInt(), 99);
    EXPECT_EQ(lookup_->OldValue().toInt(), 12);
    EXPECT_EQ(lookup_->text(), "Товар №99 «Ёлочка»");
}

TEST_F(LookupOnDatabase, DepartmentsFilteredByTheirFlag) {
    auto ds = GiveMeResultSet_("select DEP_ID, NAME, IS_ACTIVE from SP_DEP order by DEP_ID", {}, con_.RdTr());
    lookup_->FillPopupTree(*ds, "DEP_ID", "NAME;IS_ACTIVE");
    lookup_->SetVokVal(9);
    EXPECT_EQ(lookup_->text(), "Закрытый филиал");
    // Only rows whose IS_ACTIVE equals 1 stay. Row 9 fails the filter, so the value becomes Null
    // and OldValue keeps 9.
    lookup_->SetRecordsFilter("IS_ACTIVE", 1);
    EXPECT_EQ(VisibleRows(), (QStringList{"Центральный склад", "Склад №7 «Северный»"}));
    EXPECT_TRUE(lookup_->GetVokVal().isNull());
    EXPECT_EQ(lookup_->OldValue().toInt(), 9);

    // New rows from the server keep the fields of the first fill.
    ExecSQL("update SP_DEP set NAME = :P1 where DEP_ID = 7", {"Склад №7 «Полярный»"}, con_.UpTr());
    CommitTransaction(con_.UpTr());
    lookup_->SetVokVal(7);
    auto again = GiveMeResultSet_("select DEP_ID, NAME, IS_ACTIVE from SP_DEP order by DEP_ID", {}, con_.RdTr());
    // The refresh reuses the key and the fields of the first fill, so passing only the result set
    // is enough. Row 7's new text then replaces the shown text.
    lookup_->RefreshPopupTree(*again);
    EXPECT_EQ(lookup_->text(), "Склад №7 «Полярный»");
    EXPECT_EQ(lookup_->GetRecordValue(7, "IS_ACTIVE").toInt(), 1);
}

TEST_F(LookupOnDatabase, AFieldTheQueryLacksRaises) {
    auto ds = GiveMeResultSet_("select DEP_ID, NAME from SP_DEP", {}, con_.RdTr());
    // A missing extra field (CITY) and a missing key field (ID) must both raise invalid_argument.
    EXPECT_THROW(lookup_->FillPopupTree(*ds, "DEP_ID", "NAME;CITY"), std::invalid_argument);
    EXPECT_THROW(lookup_->FillPopupTree(*ds, "ID", "NAME"), std::invalid_argument);
}
