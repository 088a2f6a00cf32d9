/*
 * Plain-text and rich-text labels; the plain one can also measure the height its text needs at its
 * width.
 */
#include "framework/controls/TvokLabel.h"

#include <QFontMetrics>

TvokLabel::TvokLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

TvokLabel::TvokLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

int TvokLabel::CalcHeight() const {
    QString s = text();
    // An empty text, or a lone "&" that shows as a mnemonic marker, would measure as nothing, so a
    // blank gives it one line's height.
    if (s.isEmpty() || s == QStringLiteral("&"))
        s += QLatin1Char(' ');
    int flags = Qt::TextShowMnemonic | static_cast<int>(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    // A height of 1048576 leaves only the width to limit the wrapping.
    const QRect bounds(0, 0, width(), 1 << 20);
    return QFontMetrics(font()).boundingRect(bounds, flags, s).height();
}

TvokHTMLLabel::TvokHTMLLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
}
