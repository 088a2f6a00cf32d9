#pragma once
// The string tree printed page by page, in bands of columns that fit the page
// width: every page of the first band, then every page of the next.
#include "framework/controls/TVirtualStringTree.h"

#include <vector>

class QPainter;
class QPrinter;

class TCustomVirtualStringTreePrint : public TVirtualStringTree {
    Q_OBJECT
public:
    using TVirtualStringTree::TVirtualStringTree;

    // One column of the band computation, in display order.
    struct BandColumn {
        int column;
        int width;
        bool visible;
    };
    // A slice of the tree's width, in tree pixels, and the columns it holds.
    struct Band {
        int start = 0;
        int end = 0;
        std::vector<int> columns;
    };
    // A band holds the columns that fit within pageWidth - 50 and at least one;
    // without columns the width is cut into page-wide slices.
    static std::vector<Band> ColumnBands(const std::vector<BandColumn>& columns, int pageWidth, int treeWidth);

    struct PrintRow {
        const TVirtualNode* node;
        int top; // in the tree, counted over every visible row
        int height;
    };
    struct PrintPage {
        int band = 0;
        bool header = false;
        std::vector<PrintRow> rows;
    };
    // The pages of a print in page pixels (page size in the tree's pixels).
    std::vector<PrintPage> PlanPrint(int pageWidth, int pageHeight, bool PrintHeader, bool OnlyPrintSelection);

    // Prints to the printer; a failure aborts the print job and is logged, not
    // passed on. Returns the number of pages printed.
    int Print(QPrinter* Printer, bool PrintHeader, bool OnlyPrintSelection, bool InitNodes);

protected:
    std::vector<BandColumn> DisplayColumns() const;
    // Paints the header cells of the columns at x offset -bandStart.
    void PaintHeaderBand(QPainter& painter, int bandStart, int height);
    void PaintRowBand(QPainter& painter, const TVirtualNode* node, const Band& band, int height);
};
