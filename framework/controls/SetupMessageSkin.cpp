#include "framework/controls/SetupMessageSkin.h"

#include "framework/controls/TvokSkinManager.h"
#include "framework/controls/TvokSkinProvider.h"
#include "framework/platform/Process.h"
#include "framework/system/FuncsSkin.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

// Without CustomizeWindowHint a window gets the platform's default hints, the
// system menu among them; only a customised set can leave it out.
bool HasSystemMenu(const QWidget& form) {
    const Qt::WindowFlags flags = form.windowFlags();
    return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowSystemMenuHint);
}

} // namespace

void SetupMessageSkin(TvokSkinManagerEffects* SkinManager, TvokSkinProvider& SkinProvider) {
    SetupMessageSkinFor(IsOldWindows(), SkinManager, SkinProvider);
}

// Qt neither blends a window while it moves nor blurs disabled forms, so the
// skin pack's switches for those have nothing to switch here; the frame's
// width is the window manager's.
void SetupMessageSkinFor(bool oldWindows, TvokSkinManagerEffects* SkinManager, TvokSkinProvider& SkinProvider) {
    const bool notOld = !oldWindows;
    if (SkinManager != nullptr) {
        SkinManager->AllowAnimation = notOld;
        SkinManager->AllowAeroBluring = notOld;
        SkinManager->ScalePercent = platform::DebuggerAttached() ? 125 : 0;
        QCoreApplication::processEvents();
    }
    if (SkinProvider.DrawNonClientArea) {
        SkinProvider.ShowMainCaption = true;
        SkinProvider.TitleFont = QFont(QStringLiteral("Segoe UI"), 9);
    } else {
        SkinProvider.DrawNonClientArea = true;
        QWidget* form = SkinProvider.Form();
        if (form != nullptr && form->isWindow() && !HasSystemMenu(*form)) {
            SkinProvider.ShowTitleIcon = false;
            SkinProvider.ApplyTitleIcon();
            if (!form->windowFlags().testFlag(Qt::FramelessWindowHint))
                form->setFixedSize(form->size());
        }
    }
    SkinProvider.AllowAnimation = notOld;
    TvokSkinManager::SetMenuItemMinHeight(SkinProvider.ScaleValue(32));
}
