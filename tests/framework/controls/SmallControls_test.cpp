/*
 * Small controls checked one behaviour each: how tall a label's text is at a given width, that a
 * label never treats its text as markup, where Tab enters a radio group as its items change, a
 * button's margin, checked state and colour, and a panel's paused repainting. Each test builds its
 * widgets alone, and only the radio group test shows a window, because focus order is only walked
 * on a shown window.
 */
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokPanel.h"
#include "framework/controls/TvokRadioGroup.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(TvokLabel, CalcHeightFollowsTheWidthWhenWrapping) {
    TvokLabel label;
    // One line of the label's font is the height every unwrapped text is expected to have.
    const int line = QFontMetrics(label.font()).height();
    EXPECT_EQ(label.CalcHeight(), line) << "an empty text is one line";
    label.setText("&");
    EXPECT_EQ(label.CalcHeight(), line);
    label.setText("Сервер Firebird не отвечает на порту, указанном в настройках базы данных");
    label.setWordWrap(true);
    // The height given to resize is ignored; only the width decides how many lines the wrapped
    // text takes.
    label.resize(600, 10);
    const int wide = label.CalcHeight();
    label.resize(120, 10);
    EXPECT_GT(label.CalcHeight(), wide);
    label.setWordWrap(false);
    // Without wrapping, the long text is one line again, even at 120 pixels.
    EXPECT_EQ(label.CalcHeight(), line);
}

// A label shows its text as written: a name that looks like markup loads no
// picture, makes no link and changes no font, whichever way the text came.
TEST(TvokLabel, MarkupShowsAsWritten) {
    const QString texts[] = {QStringLiteral("<img src=\"/tmp/dbc-picture.png\">"),
                             QStringLiteral("<a href=\"http://example.invalid/\">ссылка</a>"),
                             QStringLiteral("<b>жирный</b> <font size=\"7\">крупный</font>")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        TvokLabel given(text);
        TvokLabel set;
        set.setText(text);
        for (const TvokLabel* label : {&given, &set}) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), text);
            // Every character of the markup takes its room.
            EXPECT_GE(label->sizeHint().width(), QFontMetrics(label->font()).horizontalAdvance(text));
        }
    }
}

// Tab enters a group of versions at the item chosen (the first while none
// is), and the group keeps its place in the window's order when its items are
// set anew, as a window does when it is prepared.
TEST(TvokRadioGroup, TabEntersAtTheChoiceWhereverTheItemsWereSet) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* group = new TvokRadioGroup(&window);
    const QStringList items{QStringLiteral("один"), QStringLiteral("два"), QStringLiteral("три")};
    group->SetItems(items);
    auto* after = new QPushButton(QStringLiteral("после"), &window);
    for (QWidget* w : std::initializer_list<QWidget*>{before, group, after})
        layout->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The table is rebuilt before each walk because SetItems may change the buttons' texts and
    // visibility; a hidden button is named "hidden" so a stop on it would show in the result.
    const auto table = [&] {
        std::vector<testsupport::NamedWidget> named{{"before", before}, {"after", after}};
        const QList<QAbstractButton*> buttons = group->findChildren<QAbstractButton*>();
        for (int i = 0; i < buttons.size(); ++i)
            named.push_back({buttons[i]->isVisible() ? buttons[i]->text().toStdString() : "hidden", buttons[i]});
        return named;
    };
    using Names = std::vector<std::string>;

    group->SetItemIndex(1);
    EXPECT_EQ(testsupport::TabStops(before, table()), (Names{"before", "два", "after"}));
    // With the third argument true the walk starts at after and gives the reverse order, still
    // entering the group only at the chosen item.
    EXPECT_EQ(testsupport::TabStops(after, table(), true), (Names{"after", "два", "before"}));
    group->SetItems({});
    group->SetItems(items);
    // Setting the items anew drops the choice to -1, and Tab then enters at the first item.
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_EQ(testsupport::TabStops(before, table()), (Names{"before", "один", "after"}));
    group->SetItemIndex(2);
    EXPECT_EQ(testsupport::TabStops(before, table()), (Names{"before", "три", "after"}));
    // Fewer items: the buttons left over take no stop.
    group->SetItems({QStringLiteral("один")});
    EXPECT_EQ(testsupport::TabStops(before, table()), (Names{"before", "один", "after"}));
    // Cutting the list to one item leaves the index at 0, though it was 2.
    EXPECT_EQ(group->ItemIndex(), 0);
}

TEST(TvokButton, MarginPressedStateAndColour) {
    TvokButton button("Конвертация БД");
    // The margin is 6 by default and 4 with the image on top once Loaded runs; 2 less on each side
    // makes the size hint 4 narrower.
    EXPECT_EQ(button.ContentMargin(), 6);
    const int plainWidth = button.sizeHint().width();
    button.ImageOnTop = true;
    button.Loaded();
    EXPECT_EQ(button.ContentMargin(), 4);
    EXPECT_EQ(button.sizeHint().width(), plainWidth - 4);

    button.SetChecked(true);
    EXPECT_TRUE(button.Checked());
    const QColor standard = button.Color();
    button.SetColor(QColor(200, 40, 40));
    EXPECT_EQ(button.Color(), QColor(200, 40, 40));
    // An invalid colour brings back the standard colour read before any was set.
    button.SetColor(QColor());
    EXPECT_EQ(button.Color(), standard);
    EXPECT_GT(button.CalcHeight(), 0);
}

TEST(TvokPanel, UpdatesPauseBetweenBeginAndEnd) {
    TvokPanel panel;
    panel.BeginUpdate();
    EXPECT_FALSE(panel.updatesEnabled());
    panel.EndUpdate();
    EXPECT_TRUE(panel.updatesEnabled());
}
