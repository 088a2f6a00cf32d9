#include "framework/controls/TVirtualTreeLinesStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {
constexpr int kButtonSize = 9;
} // namespace

TVirtualTreeLinesStyle::TVirtualTreeLinesStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void TVirtualTreeLinesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                           const QWidget* widget) const {
    if (element != PE_IndicatorBranch) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QRect r = option->rect;
    const QPoint mid = r.center();
    const bool children = option->state & State_Children;
    painter->save();
    painter->setPen(QPen(option->palette.color(QPalette::Dark), 1, Qt::DotLine));
    // The line from the node to its right, and up to the parent (on past it
    // to the next sibling); a button's filled box covers them.
    if (option->state & State_Item)
        painter->drawLine(mid.x(), mid.y(), r.right(), mid.y());
    if (option->state & State_Sibling)
        painter->drawLine(mid.x(), r.top(), mid.x(), r.bottom());
    else if (option->state & State_Item)
        painter->drawLine(mid.x(), r.top(), mid.x(), mid.y());
    if (children) {
        // Outlined, the box spans kButtonSize pixels centred on the line.
        const int half = kButtonSize / 2;
        painter->setPen(option->palette.color(QPalette::Dark));
        painter->setBrush(option->palette.color(QPalette::Base));
        painter->drawRect(QRect(mid.x() - half, mid.y() - half, 2 * half, 2 * half));
        painter->setPen(option->palette.color(QPalette::Text));
        painter->drawLine(mid.x() - 2, mid.y(), mid.x() + 2, mid.y());
        if (!(option->state & State_Open))
            painter->drawLine(mid.x(), mid.y() - 2, mid.x(), mid.y() + 2);
    }
    painter->restore();
}
