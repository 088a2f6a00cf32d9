/*
 * Draws its hint's caption in black on the tool-tip background.
 */
#include "framework/dialogs/TErrorHintWindow.h"

TErrorHintWindow::TErrorHintWindow(QWidget* AOwner) : TCustomHintWindow(AOwner) { SetColor(InfoBackground()); }

void TErrorHintWindow::Paint(QPainter& canvas) { DrawCaption(canvas, Qt::black); }
