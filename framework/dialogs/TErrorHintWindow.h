#pragma once
// The hint for error texts: black text on the tool-tip background.
#include "framework/dialogs/TCustomHintWindow.h"

class TErrorHintWindow : public TCustomHintWindow {
    Q_OBJECT
public:
    explicit TErrorHintWindow(QWidget* AOwner = nullptr);

protected:
    void Paint(QPainter& canvas) override;
};
