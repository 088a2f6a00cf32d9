/*
 * Keeps one form's skin settings in a child object of that form. The constructor derives the scale
 * from the form's logical DPI and installs itself as the form's event filter, so each later Show
 * of the form can start a fade-in.
 */
#include "framework/controls/TvokSkinProvider.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QWidget>
#include <algorithm>
#include <cmath>

TvokSkinProvider::TvokSkinProvider(QWidget* form) : QObject(form) {
    if (form != nullptr) {
        // At 144 DPI this gives lround(150.0) = 150. The max keeps the scale at 1 or above, so
        // ScaleValue never multiplies by zero or a negative.
        scalePercent_ = std::max(1, static_cast<int>(std::lround(form->logicalDpiX() * 100.0 / 96.0)));
        form->installEventFilter(this);
    }
}

QWidget* TvokSkinProvider::Form() const { return qobject_cast<QWidget*>(parent()); }

int TvokSkinProvider::ScaleValue(int value) const {
    // At 150 percent, 10 becomes 15; at 125 percent, 7 becomes lround(8.75) = 9.
    return static_cast<int>(std::lround(static_cast<double>(value) * scalePercent_ / 100.0));
}

void TvokSkinProvider::ApplyTitleIcon() {
    QWidget* form = Form();
    if (form == nullptr || ShowTitleIcon)
        return;
    // An empty icon would fall back to the application's: a blank one hides it.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    form->setWindowIcon(QIcon(blank));
}

bool TvokSkinProvider::eventFilter(QObject* watched, QEvent* event) {
    // Only the provider's own parent form is handled, and returning false lets the Show pass on to
    // the form unchanged.
    if (event->type() == QEvent::Show && AllowAnimation && watched == parent()) {
        QWidget* form = Form();
        if (form != nullptr && form->isWindow()) {
            // Each Show starts a new animation, parented to the provider and deleted by Qt when it
            // stops.
            auto* fade = new QPropertyAnimation(form, "windowOpacity", this);
            fade->setDuration(kFadeInMs);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    return false;
}
