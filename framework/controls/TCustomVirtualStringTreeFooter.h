#pragma once
// The string tree with a footer row: a strip under the rows, painted like a
// row of header cells showing each column's FooterText, while the header shows.
#include "framework/controls/TCustomVirtualStringTreePrint.h"

class TCustomVirtualStringTreeFooter : public TCustomVirtualStringTreePrint {
    Q_OBJECT
public:
    explicit TCustomVirtualStringTreeFooter(QWidget* parent = nullptr);

    // The footer strip in the tree's coordinates; empty while the footer is off
    // or the header is hidden.
    QRect GetFooterRect() const;

    void FooterChanged() override;
    void FooterGeometryChanged() override;

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class FooterStrip;
    FooterStrip* footer_;
};
