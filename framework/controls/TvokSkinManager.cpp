/*
 * Sets the application's one look: a proxy style over Fusion, a tinted palette and a small style
 * sheet. It also holds the one setting the style reads each time it measures, the minimum menu
 * item height. The style reads the current value on every measurement, so calling
 * SetMenuItemMinHeight after Apply affects menu items measured later without installing the style
 * again.
 */
#include "framework/controls/TvokSkinManager.h"

#include "framework/controls/FuncsMenu.h"
#include "framework/controls/FuncsScale.h"
#include "framework/controls/TVirtualSearchStringTree.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <algorithm>

namespace {
const char* const kStyleSheet = R"(
TvokPanel[VokBorderHide="false"] { border: 1px solid #b8c4d4; border-radius: 3px; }
QLineEdit, QPlainTextEdit { border: 1px solid #9aa8ba; border-radius: 2px; padding: 1px 3px; background: white; }
QLineEdit:focus, QPlainTextEdit:focus { border-color: #3d7fd9; }
TLoadingFramePanel { background: #f4f6f9; border: 1px solid #7d8ba0; border-radius: 6px; }
)";
// Read by TvokMenuStyle on every menu item measurement. SetMenuItemMinHeight keeps it at 0 or
// above, so the start value of 0 leaves the base style's height unchanged through std::max.
int g_menuItemMinHeight = 0; // main thread only

class TvokMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize out = QProxyStyle::sizeFromContents(type, option, size, widget);
        // Only menu items that are not separators are raised. With a base height of 22 and a
        // minimum of 28, the item gets 28; with a minimum of 0 it keeps 22.
        if (type == CT_MenuItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator)
                out.setHeight(std::max(out.height(), g_menuItemMinHeight));
        return out;
    }
};

} // namespace

void TvokSkinManager::Apply(QApplication& app) {
    app.setStyle(new TvokMenuStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // The palette starts from the newly installed style's standard palette, so this must come
    // after setStyle.
    QPalette p = app.style()->standardPalette();
    p.setColor(QPalette::Window, QColor(0xee, 0xf1, 0xf5));
    p.setColor(QPalette::Button, QColor(0xe4, 0xe9, 0xf0));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7f, 0xd9));
    app.setPalette(p);
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

const QString& TvokSkinManager::TodayCaption() {
    static const QString caption = QStringLiteral("Сегодня");
    return caption;
}

int TvokSkinManager::MenuItemMinHeight() { return g_menuItemMinHeight; }

// Negative input is clamped, so -5 stores 0 and leaves menu heights as the style measures them.
void TvokSkinManager::SetMenuItemMinHeight(int pixels) { g_menuItemMinHeight = std::max(0, pixels); }

void ControlsUnitStart(QApplication& app) {
    // The look is set before the other control units start.
    TvokSkinManager::Apply(app);
    TVirtualSearchStringTree::UnitStart();
    FuncsScaleUnitStart();
    FuncsMenuUnitStart(app);
}
