#pragma once
// Tool bar of the windows (the help window's).
#include <QToolBar>

class TvokToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit TvokToolBar(QWidget* parent = nullptr) : QToolBar(parent) {}
};
