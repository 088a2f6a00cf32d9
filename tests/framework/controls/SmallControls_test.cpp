#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokPanel.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(TvokLabel, CalcHeightFollowsTheWidthWhenWrapping) {
    TvokLabel label;
    const int line = QFontMetrics(label.font()).height();
    EXPECT_EQ(label.CalcHeight(), line) << "an empty text is one line";
    label.setText("&");
    EXPECT_EQ(label.CalcHeight(), line);
    label.setText("Сервер Firebird не отвечает на порту, указанном в настройках базы данных");
    label.setWordWrap(true);
    label.resize(600, 10);
    const int wide = label.CalcHeight();
    label.resize(120, 10);
    EXPECT_GT(label.CalcHeight(), wide);
    label.setWordWrap(false);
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

TEST(TvokButton, MarginPressedStateAndColour) {
    TvokButton button("Конвертация БД");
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
