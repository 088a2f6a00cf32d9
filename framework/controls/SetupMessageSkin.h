#pragma once
// The skin of the message windows, adapted to the Windows version
// (FuncsSkin): on a Windows older than 10 the skin neither animates nor
// blurs. The message windows call it once they are built, with no skin
// manager. Main thread only.
class TvokSkinProvider;

// The effects of a skin manager that the set-up adapts.
struct TvokSkinManagerEffects {
    bool AllowAnimation = true;
    bool AllowAeroBluring = true;
    int ScalePercent = 0; // 0: automatic
};

// The provider's form takes the frame of the skin; a form without a system
// menu loses its title icon and, unless frameless, can no longer be resized
// (a single border). The form fades in exactly when the Windows is not old.
// Menu items become at least 32 pixels high, scaled by this provider.
void SetupMessageSkin(TvokSkinManagerEffects* SkinManager, TvokSkinProvider& SkinProvider);
// The same for a given answer of IsOldWindows, which is fixed for the run.
void SetupMessageSkinFor(bool oldWindows, TvokSkinManagerEffects* SkinManager, TvokSkinProvider& SkinProvider);
