/*
 * Adapts QPushButton so that Enter clicks the focused button itself. ContentMargin widens or
 * narrows the size hint against the style's own padding.
 */
#include "framework/controls/TvokButton.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>

namespace {
// The style's own horizontal padding, which ContentMargin replaces.
constexpr int kStyleMargin = 6;
} // namespace

TvokButton::TvokButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

TvokButton::TvokButton(const QString& text, QWidget* parent) : QPushButton(text, parent) { setAutoDefault(false); }

// Plain Return or Enter clicks the button. Keypad Enter arrives with KeypadModifier, so it is let
// through too. Shift+Enter and other modified keys go to QPushButton.
void TvokButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (enter && plain) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// Setting the same margin again does nothing. updateGeometry makes layouts ask for sizeHint again.
void TvokButton::SetContentMargin(int margin) {
    if (margin == FContentMargin)
        return;
    FContentMargin = margin;
    updateGeometry();
}

QColor TvokButton::Color() const { return palette().color(QPalette::Button); }

// An invalid colour sets a fresh default palette, which also drops any other palette roles set on
// the button.
void TvokButton::SetColor(const QColor& color) {
    if (!color.isValid()) {
        setPalette(QPalette());
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::Button, color);
    setPalette(p);
}

void TvokButton::Loaded() {
    if (ImageOnTop)
        SetContentMargin(4);
}

int TvokButton::CalcHeight() const {
    return QFontMetrics(font()).boundingRect(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text()).height();
}

// The hint shifts by the margin's difference on both sides. Margin 4 gives 2 × (4 − 6) = −4, a
// button 4 px narrower, and margin 6 leaves the style's hint as it is.
QSize TvokButton::sizeHint() const {
    QSize s = QPushButton::sizeHint();
    s.rwidth() += 2 * (FContentMargin - kStyleMargin);
    return s;
}
