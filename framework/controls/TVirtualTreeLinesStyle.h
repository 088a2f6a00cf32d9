#pragma once
// Tree lines and node buttons for the string trees. The program's look
// (Fusion) draws only an arrow where a node has children and no lines; this
// style over it draws dotted lines joining each node to its parent and its
// siblings, and a boxed plus or minus on a node with children, as the
// trees of the program's other platform show them. Everything else is the
// base style's.
#include <QProxyStyle>

class TVirtualTreeLinesStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over a new instance of the application's style (owned).
    TVirtualTreeLinesStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
