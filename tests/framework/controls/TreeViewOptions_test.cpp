// The string trees' view options: sorting by a column's text, a first
// column that stays while the tree scrolls sideways, and tree lines with
// node buttons drawn over the program's look.
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TVirtualTreeFixedColumn.h"
#include "framework/controls/TVirtualTreeLinesStyle.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A tree of three columns, wider than itself: the name, a number, a note;
// the second root has a child.
class WideTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* caption : {"Имя", "Номер", "Примечание"}) {
            TVirtualTreeColumnFooter* column = tree.Header().Columns().Add();
            column->SetText(QString::fromUtf8(caption));
            column->SetWidth(200);
        }
        const std::vector<std::vector<const char*>> rows = {
            {"Бета", "2", "b"}, {"альфа", "10", "a"}, {"Гамма", "2", "c"}, {"Альфа", "1", "d"}};
        for (const auto& row : rows) {
            TVirtualNode* node = tree.AddChild();
            for (const char* text : row)
                node->Texts << QString::fromUtf8(text);
        }
        child = tree.AddChild(tree.AllNodes()[1]);
        child->Texts << "дочерний" << "5" << "e";
        tree.resize(400, 200);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    TVirtualNode* Named(const QString& name) {
        for (TVirtualNode* node : tree.AllNodes())
            if (node->Texts.value(0) == name)
                return node;
        return nullptr;
    }
    std::vector<QString> Roots(int column) {
        std::vector<QString> out;
        for (const auto& node : tree.Model().Root()->Children)
            out.push_back(tree.GetText(node.get(), column));
        return out;
    }

    TVirtualSearchStringTree tree;
    TVirtualNode* child = nullptr;
};

} // namespace

TEST_F(WideTree, SortingOrdersByTheColumnsTextAndKeepsTheFocusedNode) {
    TVirtualNode* gamma = tree.AllNodes()[3];
    ASSERT_EQ(tree.GetText(gamma, 0), "Гамма");
    tree.SetFocusedNode(gamma);

    // Russian order, case aside; equal texts keep their order.
    tree.SortTree(0, Qt::AscendingOrder);
    EXPECT_EQ(Roots(0), (std::vector<QString>{"альфа", "Альфа", "Бета", "Гамма"}));
    tree.SortTree(1, Qt::DescendingOrder); // numbers by value: 10, 2, 2, 1
    EXPECT_EQ(Roots(2), (std::vector<QString>{"a", "b", "c", "d"}));
    EXPECT_EQ(tree.FocusedNode(), gamma);
    EXPECT_TRUE(tree.Selected(gamma));
    EXPECT_EQ(child->Parent->Texts.value(0), "альфа"); // children go with their parent
    tree.SortTree(7, Qt::AscendingOrder); // no such column: nothing moves
    EXPECT_EQ(Roots(2), (std::vector<QString>{"a", "b", "c", "d"}));

    // With sorting on, Resort orders nodes added later by the header's choice.
    tree.setSortingEnabled(true);
    tree.header()->setSortIndicator(2, Qt::AscendingOrder);
    tree.AddChild()->Texts << "Дельта" << "0" << "0";
    tree.Resort();
    EXPECT_EQ(Roots(2).front(), "0");
}

TEST_F(WideTree, TheFixedFirstColumnStaysWhileTheTreeScrollsSideways) {
    TVirtualNode* beta = Named("Бета");
    TVirtualNode* gamma = Named("Гамма");
    const QModelIndex parent = tree.Model().IndexOf(child->Parent);
    tree.expand(parent);
    auto* fixed = new TVirtualTreeFixedColumn(&tree);
    QCoreApplication::processEvents();
    ASSERT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->geometry().left(), tree.viewport()->geometry().left());
    EXPECT_EQ(fixed->width(), 200);
    EXPECT_TRUE(fixed->isExpanded(parent));
    const QRect firstColumn(fixed->geometry().topLeft(), QSize(fixed->width(), tree.viewport()->geometry().bottom()));
    const QImage before = tree.grab(firstColumn).toImage();

    ASSERT_GT(tree.horizontalScrollBar()->maximum(), 0);
    tree.horizontalScrollBar()->setValue(tree.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_LT(tree.visualRect(tree.Model().IndexOf(beta, 1)).left(), 200); // the rest moved
    EXPECT_EQ(tree.grab(firstColumn).toImage(), before);                   // the first did not

    // It follows the tree: width, hidden nodes, collapsing, the sort glyph.
    tree.setColumnWidth(0, 150);
    EXPECT_EQ(fixed->width(), 150);
    tree.SetVisible(beta, false);
    EXPECT_TRUE(fixed->isRowHidden(beta->Index(), {}));
    tree.collapse(parent);
    EXPECT_FALSE(fixed->isExpanded(parent));
    tree.setSortingEnabled(true);
    tree.header()->setSortIndicator(0, Qt::DescendingOrder);
    EXPECT_EQ(fixed->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(fixed->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(gamma->Index(), 0);
    EXPECT_TRUE(fixed->isRowHidden(beta->Index(), {})); // the hidden node moved and stays hidden
    QCoreApplication::processEvents();                  // the views lay the sorted rows out

    // A click on it is a click on the tree, on the whole row.
    const QModelIndex index = tree.Model().IndexOf(gamma);
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, fixed->visualRect(index).center());
    EXPECT_EQ(tree.FocusedNode(), gamma);
    EXPECT_TRUE(tree.Selected(gamma));
}

TEST(TreeLines, NodesBelowTheRootsShowLinesAndButtons) {
    TVirtualTreeLinesStyle lines;
    // The picture of one branch cell: its dark pixels in the middle column
    // and row, and in the middle of where a button's box is.
    struct Seen {
        int vertical = 0, horizontal = 0;
        bool boxed = false;
    };
    const auto draw = [](QStyle& style, QStyle::State state) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOption option;
        option.rect = image.rect();
        option.state = state;
        option.palette.setColor(QPalette::Dark, Qt::black);
        option.palette.setColor(QPalette::Text, Qt::black);
        option.palette.setColor(QPalette::Base, Qt::white);
        style.drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter);
        painter.end();
        Seen seen;
        const QPoint mid = image.rect().center();
        for (int i = 0; i < 20; ++i) {
            seen.vertical += image.pixel(mid.x(), i) != qRgb(255, 255, 255);
            seen.horizontal += image.pixel(i, mid.y()) != qRgb(255, 255, 255);
        }
        seen.boxed = image.pixel(mid.x() - 4, mid.y() - 4) != qRgb(255, 255, 255);
        return seen;
    };
    const Seen sibling = draw(lines, QStyle::State_Item | QStyle::State_Sibling);
    EXPECT_GE(sibling.vertical, 6); // dotted from top to bottom
    EXPECT_GE(sibling.horizontal, 3);
    EXPECT_FALSE(sibling.boxed);
    const Seen last = draw(lines, QStyle::State_Item);
    EXPECT_LT(last.vertical, sibling.vertical); // down to the node only
    EXPECT_TRUE(draw(lines, QStyle::State_Item | QStyle::State_Children).boxed);
    const Seen open = draw(lines, QStyle::State_Item | QStyle::State_Children | QStyle::State_Open);
    const Seen closed = draw(lines, QStyle::State_Item | QStyle::State_Children);
    EXPECT_LT(open.vertical, closed.vertical); // a minus, not a plus
    // The look underneath draws no lines at all.
    EXPECT_EQ(draw(*QApplication::style(), QStyle::State_Item | QStyle::State_Sibling).vertical, 0);
}
