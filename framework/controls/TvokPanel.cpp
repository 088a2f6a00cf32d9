/*
 * Turns repainting off and on; EndUpdate then asks for one repaint of the whole panel.
 */
#include "framework/controls/TvokPanel.h"

TvokPanel::TvokPanel(QWidget* parent) : QFrame(parent) {}

void TvokPanel::BeginUpdate() { setUpdatesEnabled(false); }

void TvokPanel::EndUpdate() {
    setUpdatesEnabled(true);
    update();
}
