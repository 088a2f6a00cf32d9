#pragma once
// What the two message windows share: the pictures of the message kinds and
// of their buttons, the text colour, and moving a window by dragging its
// picture or text.
#include "framework/log/FuncsMsg.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <cstdint>

class QLabel;
class QWidget;
class TvokButton;

namespace infmsg {

// The picture list of the message kinds: 0 warning, 1 question, 2 information, 3 error.
inline constexpr int kPictureSize = 64;
// The picture of a kind; -1 for a custom message, which shows none.
int PictureIndex(TMsgDlgType kind);
QPixmap KindPicture(int index);
// Shows the kind's picture; a custom message hides it. The picture's index, -1 when hidden.
int ShowKindPicture(QLabel* image, TMsgDlgType kind);

enum ButtonPicture { kTick = 0, kCancelSign = 1, kInfoSign = 2 };
QIcon ButtonIcon(ButtonPicture picture);
TvokButton* MakeButton(QWidget* parent, const QString& text, QSize size, ButtonPicture picture);

// The windows' font, "Tahoma", at a height in pixels.
QFont TahomaPx(int px);
// The text's colour, given as 0x00BBGGRR.
void SetTextColour(QWidget* text, uint32_t colour);

// A press of the left button on the widget starts moving its window.
void DragWindowBy(QWidget* widget);

} // namespace infmsg
