#pragma once
// The skinned combo edit the framework's combo boxes build on: a line edit
// with a drop-down button at its right end. A click on the button fires
// OnButtonClick and then opens or closes the list; what the list is, and how
// it opens and closes, belongs to the control built on it.
#include <QLineEdit>

class QToolButton;

class TsComboEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TsComboEdit(QWidget* parent = nullptr);

    // Typing selects the completion behind the caret.
    bool AutoSelect = true;

    bool DroppedDown() const { return FDroppedDown; }
    virtual void DropDown() = 0;
    virtual void CloseUp();
    // OnButtonClick, then the list closes when it is open, else it opens.
    virtual void ButtonClick();

    // 0: as wide as the control is high, less 3.
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int width);
    // The skin's default arrow on the button, or the library's own glyph (an ellipsis).
    void SetDefaultArrow(bool arrow);
    // A handler of OnButtonClick is connected.
    bool ButtonClickAssigned() const;

signals:
    void OnButtonClick();

protected:
    void SetDroppedDown(bool down) { FDroppedDown = down; }
    // The button shows pressed while the list is open.
    void SetButtonDown(bool down);
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceButton();

    bool FDroppedDown = false;
    int FButtonWidth = 0;
    QToolButton* FButton;
};
