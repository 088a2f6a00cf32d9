#pragma once
// The arc indicator of the loading frame: an arc that spins while the amount of
// work is unknown, or a ring filled to the progress with the percentage inside.
#include <QTimer>
#include <QWidget>

class TArcPreloader : public QWidget {
    Q_OBJECT
public:
    explicit TArcPreloader(QWidget* parent = nullptr);

    bool Animated() const { return animated_; }
    void SetAnimated(bool animated);
    // Degrees of arc drawn, 0 to 360.
    int LineAngle() const { return lineAngle_; }
    void SetLineAngle(int angle);
    // Degrees per animation step.
    int AnimStep() const { return animStep_; }
    void SetAnimStep(int step) { animStep_ = step; }
    int LineWidth() const { return lineWidth_; }
    void SetLineWidth(int width);
    // Text inside the ring.
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool animated_ = false;
    int lineAngle_ = 0;
    int animStep_ = 4;
    int lineWidth_ = 5;
    int startAngle_ = 90;
    QString caption_;
    QTimer timer_;
};
