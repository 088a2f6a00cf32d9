#pragma once
// The message window: a text of at most ten lines beside the picture of the
// message kind, "Ок", and for a longer text a button that copies the whole
// text to the clipboard. Made for one message by ShowInfMessage, shown
// modally and freed. Main thread only.
//
// The text is plain, never markup: messages carry names from outside. However
// its lines wrap, the window keeps to the screen: a text that would need more
// is cut with "..." and left to the copy button.
#include "framework/log/FuncsMsg.h"

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QTimer;
class TvokButton;
class TvokLabel;
class TvokSkinProvider;

class TInfMessageForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 608;
    static constexpr int kLabelWidth = 487;
    // At most this many line breaks are shown.
    static constexpr int kMaxBreaks = 10;

    explicit TInfMessageForm(QWidget* parent = nullptr);

    TvokButton* btOk;
    QLabel* Image1;
    TvokButton* btCancel;
    TvokButton* btCopyText;
    // Set up for message windows once the window is built (SetupMessageSkin).
    TvokSkinProvider* sSkinProvider;
    // Closes the window after 3 s once switched on; nothing here switches it on.
    QTimer* AutoCloseTimer;
    TvokLabel* Label1;

    // Keeps the whole text and shows it up to the tenth CR LF, then "...";
    // cut sooner, at a character, where the screen has no room for its rows.
    void SetText(const std::string& Value);
    void SetColor(uint32_t Value);
    void SetDlgType(TMsgDlgType Value);

    const std::string& Text() const { return FText; }
    // What the label shows, before line breaks become Qt's.
    const std::string& ShownText() const { return FShown; }
    // The picture of the message kind; -1 while hidden.
    int PictureIndex() const { return FPicture; }
    // The text as shown for a message text: whole with fewer than ten CR LF
    // breaks, else up to the CR of the tenth and "...".
    static std::string CutText(const std::string& text, bool& cut);

    // Sizes the window to its text; run when it is shown.
    void FormLayout();
    void btCopyTextClick();
    void AutoCloseTimerTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The height the label needs for the text at its width.
    int TextHeight(const QString& text);
    // The text's room on the window's screen; one row at least.
    int MaxTextHeight();
    // Whether a line of the shown text is wider than the label (a long word
    // or path, which word wrap does not break).
    bool Overflows() const;
    // Shortens the shown text at a character until it fits, with "...".
    void CutToFit(int maxHeight);

    std::string FText;
    std::string FShown;
    int FPicture = 2;
};
