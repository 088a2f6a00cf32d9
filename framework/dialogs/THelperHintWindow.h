#pragma once
// The hint for helping texts: a lime-green window with the standard hint text.
#include "framework/dialogs/TCustomHintWindow.h"

class THelperHintWindow : public TCustomHintWindow {
    Q_OBJECT
public:
    explicit THelperHintWindow(QWidget* AOwner = nullptr);
};
