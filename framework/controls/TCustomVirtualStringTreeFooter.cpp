/*
 * Keeps a child strip in the tree's bottom viewport margin. updateGeometries sizes that margin to
 * the footer height and places the strip just under the viewport. Section resizes, section moves
 * and horizontal scrolls repaint it.
 */
#include "framework/controls/TCustomVirtualStringTreeFooter.h"

#include <QHeaderView>
#include <QPainter>

class TCustomVirtualStringTreeFooter::FooterStrip : public QWidget {
public:
    explicit FooterStrip(TCustomVirtualStringTreeFooter* tree) : QWidget(tree), tree_(tree) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // With the header hidden the strip still takes its space but paints nothing.
        if (!tree_->Header().Visible() || tree_->Header().FooterHeight() <= 0)
            return;
        QPainter painter(this);
        // Shifted by the horizontal scroll so the footer cells line up with the scrolled columns.
        tree_->Header().Columns().PaintFooter(painter, rect(), -tree_->horizontalOffset(), 0);
    }

private:
    TCustomVirtualStringTreeFooter* tree_;
};

TCustomVirtualStringTreeFooter::TCustomVirtualStringTreeFooter(QWidget* parent)
    : TCustomVirtualStringTreePrint(parent), footer_(new FooterStrip(this)) {
    // Stays hidden until updateGeometries finds a footer height above 0.
    footer_->hide();
    connect(header(), &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
    connect(header(), &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
}

QRect TCustomVirtualStringTreeFooter::GetFooterRect() const {
    if (!Header().ShowFooter() || !Header().Visible())
        return {};
    return footer_->geometry();
}

void TCustomVirtualStringTreeFooter::FooterChanged() { footer_->update(); }

void TCustomVirtualStringTreeFooter::FooterGeometryChanged() { updateGeometries(); }

void TCustomVirtualStringTreeFooter::updateGeometries() {
    TCustomVirtualStringTreePrint::updateGeometries();
    // The strip is reserved whenever the footer is on, even with the header hidden.
    const int height = Header().ShowFooter() ? std::max(0, Header().FooterHeight()) : 0;
    QMargins margins = viewportMargins();
    // The bottom margin frees room for the strip below the viewport, and it is set only when it
    // differs.
    if (margins.bottom() != height) {
        margins.setBottom(height);
        setViewportMargins(margins);
    }
    const QRect vp = viewport()->geometry();
    // The strip sits one pixel under the viewport's bottom and is as wide as the viewport; at
    // height 0 it is hidden.
    footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), height);
    footer_->setVisible(height > 0);
    footer_->update();
}

void TCustomVirtualStringTreeFooter::scrollContentsBy(int dx, int dy) {
    TCustomVirtualStringTreePrint::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the footer cells.
    if (dx != 0)
        footer_->update();
}
