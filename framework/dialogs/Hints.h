#pragma once
// The application's two hint windows, one for error texts and one for
// helping texts, made when the GUI starts and freed before it ends.
#include "framework/dialogs/TErrorHintWindow.h"
#include "framework/dialogs/THelperHintWindow.h"

// Both live from the start of HintsUnit to its end; nothing while none runs.
extern TErrorHintWindow* ErrorHintWindow;
extern THelperHintWindow* HelperHintWindow;

// Start and end of the hints: made once the QApplication exists (the error
// hint first), freed before it goes (the helper hint first).
class HintsUnit {
public:
    HintsUnit();
    ~HintsUnit();
    HintsUnit(const HintsUnit&) = delete;
    HintsUnit& operator=(const HintsUnit&) = delete;
};
