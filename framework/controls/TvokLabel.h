#pragma once
// Labels of the windows: plain text and HTML text. A TvokLabel shows its text
// as written, never as markup: the windows put names from outside in them
// (service names, paths, a server's answer), and a name that looks like a tag
// must not load a picture, make a link or change the font.
#include <QLabel>
#include <cstdint>

class TvokLabel : public QLabel {
    Q_OBJECT
public:
    explicit TvokLabel(QWidget* parent = nullptr);
    explicit TvokLabel(const QString& text, QWidget* parent = nullptr);

    // Free for the window's use.
    int64_t Tag64 = 0;

    // The height the text needs at the label's current width (word-wrapped when
    // the label wraps). An empty text, or "&" alone, is measured as one line.
    int CalcHeight() const;
};

class TvokHTMLLabel : public QLabel {
    Q_OBJECT
public:
    explicit TvokHTMLLabel(QWidget* parent = nullptr);

    int64_t Tag64 = 0;
};
