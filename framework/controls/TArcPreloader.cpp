/*
 * Paints a ring with a highlighted arc over it, and every setter repaints. A 20 ms timer, running
 * only while animated, turns the arc's start by AnimStep degrees on each tick.
 */
#include "framework/controls/TArcPreloader.h"

#include <QPainter>

TArcPreloader::TArcPreloader(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Subtracting moves the start clockwise in Qt's anticlockwise angles, and adding 360 keeps
        // the result non-negative: 2 - 4 + 360 gives 358.
        startAngle_ = (startAngle_ - animStep_ + 360) % 360;
        update();
    });
}

void TArcPreloader::SetAnimated(bool animated) {
    animated_ = animated;
    if (animated)
        timer_.start();
    else
        timer_.stop();
    update();
}

void TArcPreloader::SetLineAngle(int angle) {
    lineAngle_ = std::clamp(angle, 0, 360);
    update();
}

void TArcPreloader::SetLineWidth(int width) {
    lineWidth_ = width;
    update();
}

void TArcPreloader::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TArcPreloader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    // The pen is at most a third of the side, and half of it plus 2 keeps the stroke inside the
    // widget. For a side of 60 and a width of 5, the inset is 4 and the ring is 52 wide.
    const int inset = std::min(lineWidth_, side / 3) / 2 + 2;
    const QRectF ring(inset + (width() - side) / 2.0, inset + (height() - side) / 2.0, side - 2 * inset,
                      side - 2 * inset);
    const int pen = std::min(lineWidth_, side / 3);
    painter.setPen(QPen(palette().color(QPalette::Midlight), pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::FlatCap));
    // Qt counts in sixteenths of a degree, anticlockwise; the arc grows clockwise from the top.
    const int start = animated_ ? startAngle_ : 90;
    painter.drawArc(ring, start * 16, -lineAngle_ * 16);
    if (!caption_.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        QFont font = painter.font();
        // The caption is a quarter of the side high, and at least 8 pixels.
        font.setPixelSize(std::max(8, side / 4));
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, caption_);
    }
}
