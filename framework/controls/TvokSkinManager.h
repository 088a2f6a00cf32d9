#pragma once
// The program's one look: the Fusion style with a light palette and a small
// style sheet, set once for the application. Windows place no skin of their own.
class QApplication;
class QString;

class TvokSkinManager {
public:
    TvokSkinManager() = delete;

    static void Apply(QApplication& app);
    // The calendar's caption for today.
    static const QString& TodayCaption();
};

// Start-up of the control units: the look, the calendar's today caption and
// the search trees' time-out and highlight colour.
void ControlsUnitStart(QApplication& app);
