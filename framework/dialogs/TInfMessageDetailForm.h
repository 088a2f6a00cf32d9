#pragma once
// The message window with details: a short text beside the picture of the
// message kind, "Ок", and "Подробнее ↓", which folds out a read-only box with
// the detail text. Made for one message by ShowInfMessageDetail, shown
// modally and freed. Main thread only.
#include "framework/log/FuncsMsg.h"

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class TvokButton;
class TvokSkinProvider;
class TvokLabel;
class TvokMemo;

class TInfMessageDetailForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 692;
    static constexpr int kTextWidth = 565;

    explicit TInfMessageDetailForm(QWidget* parent = nullptr);

    TvokLabel* lbInfo;
    TvokButton* btOk;
    QLabel* Image1;
    TvokButton* btCancel;
    TvokButton* btInfo;
    // Set up for message windows once the window is built (SetupMessageSkin).
    TvokSkinProvider* sSkinProvider;
    TvokMemo* mmInfo;

    void SetText(const std::string& Value);
    void SetTextDetail(const std::string& Value);
    void SetColot(uint32_t Value);
    void SetDlgType(TMsgDlgType Value);
    // Shows (True) or hides "Отмена".
    void SetModalResult(bool Value);

    int PictureIndex() const { return FPicture; }

    // Places the buttons and the detail box under the text and sizes the
    // window; run when it is shown and after each fold.
    void FormLayout();
    void btInfoClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape answers "Отмена" when shown, else folds the details; closing
    // the window by its frame still closes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int FPicture = 0;
};
