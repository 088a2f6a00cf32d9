#pragma once
// The message windows cannot be dragged by their title bar; they move only
// when the user drags their picture or text. On Windows the window answers
// the title bar's hit test as client area. Under X11 the window manager owns
// the title bar: the window asks it (the Motif hints every window manager
// reads) to offer no move, and moves itself while its picture is dragged.
#include <cstdint>

class QWidget;

namespace infmsg {

// From its next showing on, the window manager offers no way to move the
// window (nothing changes on platforms other than X11).
void HoldTitleBar(QWidget* window);

// The functions the window manager offers for the window by its Motif
// hints, as the MWM_FUNC_ bits with MWM_FUNC_ALL resolved; all of them when
// the window has no hints (or this is no X11 display).
uint32_t WindowManagerFunctions(const QWidget* window);
inline constexpr uint32_t kMwmFuncMove = 1u << 2;

} // namespace infmsg
