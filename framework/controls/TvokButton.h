#pragma once
// Push button of the windows with a content margin, a pressed state and a colour.
//
// Enter presses the button that has the focus, and elsewhere in the window
// only the button the window makes its default (setDefault). Qt's dialogs
// would otherwise make their first button the default of every field
// (autoDefault), so that Enter in a field would start what that button does.
#include <QColor>
#include <QPushButton>
#include <cstdint>

class TvokButton : public QPushButton {
    Q_OBJECT
public:
    explicit TvokButton(QWidget* parent = nullptr);
    explicit TvokButton(const QString& text, QWidget* parent = nullptr);

    int64_t Tag64 = 0;

    // The margin between the border and the content, in pixels: 6 for a plain
    // button, 4 once Loaded finds the image above the caption. It reads what is
    // in effect.
    int ContentMargin() const { return FContentMargin; }
    void SetContentMargin(int margin);

    // The pressed state.
    bool Checked() const { return isDown(); }
    void SetChecked(bool pressed) { setDown(pressed); }

    // The button's colour; an invalid colour (the default) returns to the style's.
    QColor Color() const;
    void SetColor(const QColor& color);

    // The image shows above the caption (a tool-bar-like button).
    bool ImageOnTop = false;
    // After the window has set the button up: an image on top takes the margin 4.
    void Loaded();

    // The height of the caption, measured with the button's font.
    int CalcHeight() const;

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int FContentMargin = 6;
};
