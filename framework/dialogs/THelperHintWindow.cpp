/*
 * A hint window painted lime green, otherwise the standard hint window.
 */
#include "framework/dialogs/THelperHintWindow.h"

THelperHintWindow::THelperHintWindow(QWidget* AOwner) : TCustomHintWindow(AOwner) { SetColor(QColor(0, 255, 0)); }
