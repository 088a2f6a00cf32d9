#pragma once
// A frame: a group of controls built once and placed into windows as one
// control. Qt has no such class; a control that treats a frame as its parent
// differently (the search tree takes the frame's font) looks for this one.
#include <QWidget>

class TFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFrame(QWidget* parent = nullptr) : QWidget(parent) {}
};
