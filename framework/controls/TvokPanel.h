#pragma once
// Panel of the windows, with a switch for repainting while a window fills it.
#include <QFrame>
#include <cstdint>

class TvokPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool VokBorderHide MEMBER lvVokBorderHide)
public:
    explicit TvokPanel(QWidget* parent = nullptr);

    // Kept with the window's settings; nothing is drawn differently for it.
    bool lvVokBorderHide = false;
    int64_t Tag64 = 0;

    // Stops repainting the panel and its children until EndUpdate.
    void BeginUpdate();
    // Repaints the panel with all its children.
    void EndUpdate();
};
