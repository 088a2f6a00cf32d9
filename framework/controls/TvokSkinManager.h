#pragma once
// The program's one look: the Fusion style with a light palette and a small
// style sheet, set once for the application. Windows place no skin of their
// own. The style takes over the measuring of every menu item, so that the
// skin's minimum item height holds for all menus.
class QApplication;
class QString;

class TvokSkinManager {
public:
    TvokSkinManager() = delete;

    static void Apply(QApplication& app);
    // The calendar's caption for today.
    static const QString& TodayCaption();

    // The style measures every menu item (separators aside) at least this
    // high; 0, the start, leaves the style's own height.
    static int MenuItemMinHeight();
    static void SetMenuItemMinHeight(int pixels);
};

// Start-up of the control units: the look, the calendar's today caption, the
// search trees' time-out and highlight colour, no cached main-form skin, and
// the menu-height handler's instance.
void ControlsUnitStart(QApplication& app);
