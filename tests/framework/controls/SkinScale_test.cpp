// The skin units in Qt terms: scaling by the main form's skin provider, the
// menu-height handler, the message windows' skin set-up, and the style's
// minimum height of menu items.
#include "framework/controls/ApplicationMainForm.h"
#include "framework/controls/FuncsMenu.h"
#include "framework/controls/FuncsScale.h"
#include "framework/controls/SetupMessageSkin.h"
#include "framework/controls/TvokSkinManager.h"
#include "framework/controls/TvokSkinProvider.h"

#include <QDialog>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Each case starts without a main form or a cached provider, as the start-up leaves it.
class SkinUnits : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        SetApplicationMainForm(nullptr);
        FuncsScaleUnitStart();
        TvokSkinManager::SetMenuItemMinHeight(0);
    }
    static int MeasuredHeight() {
        int width = 120, height = 0;
        HackHeight()->PopupMeasureItem(nullptr, nullptr, width, height);
        EXPECT_EQ(width, 120);
        return height;
    }
};

} // namespace

TEST_F(SkinUnits, ScaleByMainSkinWaitsForAMainFormWithAProviderThenKeepsIt) {
    ASSERT_NE(HackHeight(), nullptr); // made by the controls' start-up
    EXPECT_EQ(ScaleByMainSkin(40), 40);
    EXPECT_EQ(FindMainSkinProvider(), nullptr);

    QDialog main;
    SetApplicationMainForm(&main);
    EXPECT_EQ(ScaleByMainSkin(40), 40); // a main form without a provider
    EXPECT_EQ(MeasuredHeight(), 40);

    auto* provider = new TvokSkinProvider(&main);
    provider->SetScalePercent(150);
    EXPECT_EQ(ScaleByMainSkin(40), 60);
    EXPECT_EQ(MeasuredHeight(), 60);
    EXPECT_EQ(FindMainSkinProvider(), provider);

    // Found once, kept: another main form's provider does not replace it.
    QDialog other;
    (new TvokSkinProvider(&other))->SetScalePercent(200);
    SetApplicationMainForm(&other);
    EXPECT_EQ(ScaleByMainSkin(40), 60);
}

TEST_F(SkinUnits, ProviderScalesFromTheFormsPixelsPerInch) {
    QDialog form;
    TvokSkinProvider provider(&form);
    EXPECT_EQ(provider.ScalePercent(), form.logicalDpiX() * 100 / 96);
    provider.SetScalePercent(125);
    EXPECT_EQ(provider.ScaleValue(32), 40);
    EXPECT_EQ(provider.ScaleValue(3), 4); // rounded to nearest
}

TEST_F(SkinUnits, MessageSkinAnimatesExactlyWhenWindowsIsNotOld) {
    for (const bool old : {false, true}) {
        QDialog form;
        TvokSkinProvider provider(&form);
        TvokSkinManagerEffects manager;
        SetupMessageSkinFor(old, &manager, provider);
        EXPECT_EQ(provider.AllowAnimation, !old) << "old " << old;
        EXPECT_EQ(manager.AllowAnimation, !old);
        EXPECT_EQ(manager.AllowAeroBluring, !old);
        EXPECT_EQ(manager.ScalePercent, 0); // automatic without a debugger
    }
}

TEST_F(SkinUnits, MessageSkinTakesTheFrameAndKeepsAWindowWithASystemMenuAsItIs) {
    QDialog form;
    form.resize(300, 200);
    TvokSkinProvider provider(&form);
    SetupMessageSkinFor(false, nullptr, provider);
    EXPECT_TRUE(provider.DrawNonClientArea);
    EXPECT_TRUE(provider.ShowTitleIcon);
    EXPECT_FALSE(provider.ShowMainCaption);
    EXPECT_NE(form.minimumSize(), form.maximumSize()); // still resizable
}

TEST_F(SkinUnits, WithoutASystemMenuTheTitleIconGoesAndTheBorderIsSingle) {
    for (const bool frameless : {false, true}) {
        QDialog form(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  (frameless ? Qt::FramelessWindowHint : Qt::Widget));
        form.resize(300, 200);
        TvokSkinProvider provider(&form);
        SetupMessageSkinFor(false, nullptr, provider);
        EXPECT_FALSE(provider.ShowTitleIcon) << "frameless " << frameless;
        // A single border cannot be dragged to another size; a frameless form has none.
        EXPECT_EQ(form.minimumSize() == QSize(300, 200) && form.maximumSize() == QSize(300, 200), !frameless);
    }
}

TEST_F(SkinUnits, AProviderAlreadyDrawingTheFrameShowsTheMainCaption) {
    QDialog form;
    TvokSkinProvider provider(&form);
    provider.DrawNonClientArea = true;
    SetupMessageSkinFor(false, nullptr, provider);
    EXPECT_TRUE(provider.ShowMainCaption);
    EXPECT_EQ(provider.TitleFont.family(), "Segoe UI");
    EXPECT_EQ(provider.TitleFont.pointSize(), 9);
}

TEST_F(SkinUnits, MessageSkinSetsTheMinimumHeightOfMenuItems) {
    QMenu menu;
    QAction* item = menu.addAction(QStringLiteral("Пункт"));
    QAction* separator = menu.addSeparator();
    const int plain = menu.sizeHint().height();
    ASSERT_LT(menu.actionGeometry(item).height(), 48);

    QDialog form;
    TvokSkinProvider provider(&form);
    provider.SetScalePercent(150);
    SetupMessageSkinFor(false, nullptr, provider);
    EXPECT_EQ(TvokSkinManager::MenuItemMinHeight(), 48); // 32 at 150 %

    QMenu after;
    QAction* item2 = after.addAction(QStringLiteral("Пункт"));
    QAction* separator2 = after.addSeparator();
    EXPECT_EQ(after.actionGeometry(item2).height(), 48);
    EXPECT_EQ(after.actionGeometry(separator2).height(), menu.actionGeometry(separator).height());
    EXPECT_GT(after.sizeHint().height(), plain);
}
