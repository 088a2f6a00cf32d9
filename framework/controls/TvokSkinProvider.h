#pragma once
// A form's skin provider in Qt terms. The skin pack drew a form's frame and
// title itself, animated its showing and scaled its sizes by the form's
// pixels per inch. Under Qt the frame and the title bar are the window
// manager's, so what the provider holds is: whether the skin takes the frame
// (and with it the title's icon and caption), whether the form fades in when
// shown, and the scale that sizes follow. It is a child of its form, found
// as the form's first such child (FindMainSkinProvider).
#include <QFont>
#include <QObject>

class QWidget;

class TvokSkinProvider : public QObject {
    Q_OBJECT
public:
    static constexpr int kFadeInMs = 150;

    explicit TvokSkinProvider(QWidget* form);

    QWidget* Form() const;

    // 100 at 96 pixels per inch; Qt's own device scaling comes on top.
    int ScalePercent() const { return scalePercent_; }
    void SetScalePercent(int percent) { scalePercent_ = percent > 0 ? percent : 100; }
    // Value * percent / 100, rounded to nearest.
    int ScaleValue(int value) const;

    QString SkinSection = QStringLiteral("FORM");
    bool DrawNonClientArea = false;
    // The added title: the main caption and its font.
    bool ShowMainCaption = false;
    QFont TitleFont;
    // False hides the title's icon (the window shows a blank one).
    bool ShowTitleIcon = true;
    // The form fades in when shown.
    bool AllowAnimation = true;

    // Hides the title icon when ShowTitleIcon is false.
    void ApplyTitleIcon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int scalePercent_ = 100;
};
