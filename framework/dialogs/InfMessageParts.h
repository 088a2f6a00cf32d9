#pragma once
// What the two message windows share: the pictures of the message kinds and
// of their buttons, the text colour, and moving a window by dragging its
// picture or text.
#include "framework/log/FuncsMsg.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <cstdint>

class QWidget;

namespace infmsg {

// The picture list of the message kinds: 0 warning, 1 question, 2 information, 3 error.
inline constexpr int kPictureSize = 64;
// The picture of a kind; -1 for a custom message, which shows none.
int PictureIndex(TMsgDlgType kind);
QPixmap KindPicture(int index);

enum ButtonPicture { kTick = 0, kCancelSign = 1, kInfoSign = 2 };
QIcon ButtonIcon(ButtonPicture picture);

// A colour given as 0x00BBGGRR.
QColor FromTColor(uint32_t colour);

// A press of the left button on the widget starts moving its window.
void DragWindowBy(QWidget* widget);

} // namespace infmsg
