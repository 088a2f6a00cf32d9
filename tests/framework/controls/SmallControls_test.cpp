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
