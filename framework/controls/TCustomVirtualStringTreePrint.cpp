/*
 * Plans and paints a printout of the tree. ColumnBands cuts the columns, in display order, into
 * page-wide bands, and PlanPrint splits the visible rows of each band into pages. Print then
 * paints each page onto a white bitmap in the tree's own pixels and stretches it over the
 * printer's page. Page sizes are converted to tree pixels by the ratio of the font's height on the
 * printer to its height on screen. A failure aborts the job and writes a log line.
 */
#include "framework/controls/TCustomVirtualStringTreePrint.h"

#include "framework/log/FuncsLog.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <cmath>
#include <exception>

namespace {
// Left and top edge of the printed area on the page bitmap, and what a band
// keeps free on its right.
constexpr int kPageEdge = 25;
constexpr int kBandReserve = 50;
} // namespace

std::vector<TCustomVirtualStringTreePrint::Band> TCustomVirtualStringTreePrint::ColumnBands(
    const std::vector<BandColumn>& columns, int pageWidth, int treeWidth) {
    std::vector<Band> bands;
    const int room = pageWidth - kBandReserve;
    int start = 0;
    if (columns.empty()) {
        // Page-wide slices of the tree; a room of 0 or less would never end.
        const int step = std::max(1, room);
        // Runs at least once, so a tree of width 0 still yields one empty band [0,0].
        do {
            Band band;
            band.start = start;
            band.end = std::min(start + step, treeWidth);
            bands.push_back(band);
            start = band.end;
        } while (start < treeWidth);
        return bands;
    }
    size_t next = 0;
    while (next < columns.size()) {
        Band band;
        band.start = start;
        int width = 0;
        while (next < columns.size()) {
            const BandColumn& c = columns[next];
            // The fit test counts a hidden column's width too; the band width does not.
            if (!(c.width + width < room || band.columns.empty()))
                break;
            band.columns.push_back(c.column);
            if (c.visible)
                width += c.width;
            ++next;
        }
        // Bands lie end to end over the visible widths, which the painters rely on when they
        // subtract band.start from section positions.
        band.end = start + width;
        bands.push_back(band);
        start = band.end;
    }
    return bands;
}

std::vector<TCustomVirtualStringTreePrint::BandColumn> TCustomVirtualStringTreePrint::DisplayColumns() const {
    std::vector<BandColumn> columns;
    // An empty list makes ColumnBands slice the tree by width instead.
    if (Header().Columns().Count() == 0)
        return columns;
    const QHeaderView* view = header();
    // Columns go in visual order so moved sections print where they show. Hidden ones are kept,
    // marked not visible, so that the fit test counts them.
    for (int visual = 0; visual < view->count(); ++visual) {
        const int logical = view->logicalIndex(visual);
        columns.push_back({logical, view->sectionSize(logical), !view->isSectionHidden(logical)});
    }
    return columns;
}

std::vector<TCustomVirtualStringTreePrint::PrintPage> TCustomVirtualStringTreePrint::PlanPrint(
    int pageWidth, int pageHeight, bool PrintHeader, bool OnlyPrintSelection) {
    const int treeWidth = std::max(header()->length(), viewport()->width());
    const auto bands = ColumnBands(DisplayColumns(), pageWidth, treeWidth);
    const bool withHeader = PrintHeader && Header().Visible();
    const int headerHeight = header()->sizeHint().height();
    const auto nodes = VisibleNodes();

    std::vector<PrintPage> pages;
    for (size_t b = 0; b < bands.size(); ++b) {
        // A band of only hidden columns has no width and gets no pages, while a width slice is
        // kept.
        if (bands[b].start == bands[b].end && !bands[b].columns.empty())
            continue; // only hidden columns
        PrintPage page{static_cast<int>(b), false, {}};
        int y = kPageEdge;
        bool newPage = true;
        int top = 0;
        for (const TVirtualNode* node : nodes) {
            const int height = DefaultNodeHeight();
            // rowTop advances over every visible row, selected or not, so it stays the row's place
            // in the whole tree.
            const int rowTop = top;
            top += height;
            if (OnlyPrintSelection && !Selected(node))
                continue;
            // A row that would pass pageHeight - 25 opens a new page unless the page is still
            // empty. With pageHeight 1000, rows 20 and a header of 30, the first page holds 46
            // rows and ends at y 975.
            if (pageHeight - kPageEdge < y + height && !newPage) {
                pages.push_back(std::move(page));
                page = PrintPage{static_cast<int>(b), false, {}};
                y = kPageEdge;
                newPage = true;
            }
            if (newPage && withHeader) {
                page.header = true;
                y += headerHeight;
            }
            page.rows.push_back({node, rowTop, height});
            y += height;
            newPage = false;
        }
        // The last page of each band is kept even without rows, so a selection-only print with
        // nothing selected still gives one empty page per band.
        pages.push_back(std::move(page));
    }
    return pages;
}

void TCustomVirtualStringTreePrint::PaintHeaderBand(QPainter& painter, int bandStart, int height) {
    const QHeaderView* view = header();
    for (int visual = 0; visual < view->count(); ++visual) {
        const int logical = view->logicalIndex(visual);
        if (view->isSectionHidden(logical))
            continue;
        QStyleOptionHeader opt;
        opt.initFrom(view);
        // Every visible section is painted at its position less bandStart; the caller's clip keeps
        // only the band's own columns.
        opt.rect = QRect(view->sectionPosition(logical) - bandStart, 0, view->sectionSize(logical), height);
        opt.section = logical;
        opt.text = model()->headerData(logical, Qt::Horizontal).toString();
        opt.textAlignment = ColumnAlignment(logical);
        style()->drawControl(QStyle::CE_Header, &opt, &painter, view);
    }
}

void TCustomVirtualStringTreePrint::PaintRowBand(QPainter& painter, const TVirtualNode* node, const Band& band,
                                                 int height) {
    const QHeaderView* view = header();
    int depth = 0;
    // Only ancestors below the root count, so a top-level node is not indented.
    for (const TVirtualNode* p = node->Parent; p && p->Parent; p = p->Parent)
        ++depth;
    painter.setPen(QColor(0xc8, 0xc8, 0xc8));
    auto paintCell = [&](int column, int left, int width) {
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        opt.rect = QRect(left, 0, width, height);
        // Selection and focus are cleared so the printout shows no highlight.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        const QModelIndex index = Model().IndexOf(node, column);
        // Only the column at visual position 0 carries the tree indentation.
        if (column == view->logicalIndex(0))
            opt.rect.setLeft(opt.rect.left() + depth * indentation());
        itemDelegateForIndex(index)->paint(&painter, opt, index);
        painter.drawRect(QRect(left, 0, width - 1, height - 1));
    };
    // In the slice case column 0 is painted once across the whole width, shifted left by the slice
    // start.
    if (band.columns.empty()) {
        paintCell(0, -band.start, std::max(viewport()->width(), band.end));
        return;
    }
    for (int column : band.columns)
        if (!view->isSectionHidden(column))
            paintCell(column, view->sectionPosition(column) - band.start, view->sectionSize(column));
}

int TCustomVirtualStringTreePrint::Print(QPrinter* Printer, bool PrintHeader, bool OnlyPrintSelection,
                                         bool InitNodes) {
    Q_UNUSED(InitNodes); // nodes are always complete here
    if (!Printer)
        return 0;
    int printed = 0;
    QPainter painter;
    try {
        if (!painter.begin(Printer))
            throw std::runtime_error("the printer did not start");
        QFont font = this->font();
        font.setStyleStrategy(QFont::PreferAntialias);
        painter.setFont(font);
        // The max guards against a zero height. For a font 16 pixels high on screen and 100 on the
        // printer, the scale is 6.25, and a printable width of 5000 becomes a page 800 tree pixels
        // wide.
        const double scale = static_cast<double>(QFontMetrics(font, Printer).height()) /
                             std::max(1, QFontMetrics(font, this).height());
        const QRect pageRect = Printer->pageLayout().paintRectPixels(Printer->resolution());
        const int pageWidth = static_cast<int>(std::lround(pageRect.width() / scale));
        const int pageHeight = static_cast<int>(std::lround(pageRect.height() / scale));

        // Built from the same inputs as PlanPrint's bands, so pages[p].band indexes this list.
        const auto bands = ColumnBands(DisplayColumns(), pageWidth, std::max(header()->length(), viewport()->width()));
        const auto pages = PlanPrint(pageWidth, pageHeight, PrintHeader, OnlyPrintSelection);
        const int headerHeight = header()->sizeHint().height();
        QImage page(pageWidth, pageHeight, QImage::Format_RGB32);
        for (size_t p = 0; p < pages.size(); ++p) {
            page.fill(Qt::white);
            QPainter pagePainter(&page);
            pagePainter.setFont(font);
            const Band& band = bands[static_cast<size_t>(pages[p].band)];
            int y = kPageEdge;
            if (pages[p].header) {
                pagePainter.save();
                pagePainter.translate(kPageEdge, y);
                // Clipped to the band's width so that columns of other bands do not show.
                pagePainter.setClipRect(QRect(0, 0, band.end - band.start, headerHeight));
                PaintHeaderBand(pagePainter, band.start, headerHeight);
                pagePainter.restore();
                y += headerHeight;
            }
            for (const PrintRow& row : pages[p].rows) {
                pagePainter.save();
                pagePainter.translate(kPageEdge, y);
                pagePainter.setClipRect(QRect(0, 0, band.end - band.start, row.height));
                PaintRowBand(pagePainter, row.node, band, row.height);
                pagePainter.restore();
                y += row.height;
            }
            pagePainter.end();
            // The first page uses the one that begin() opened; each later page asks for a new one.
            if (p > 0)
                Printer->newPage();
            // Stretching the bitmap over the printable area turns tree pixels into printer pixels.
            painter.drawImage(QRect(0, 0, pageRect.width(), pageRect.height() - 1), page);
            ++printed;
        }
        painter.end();
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: TCustomVirtualStringTreePrint.Print: ") + e.what());
        if (painter.isActive())
            painter.end();
        // The job is cancelled and the result is 0, even when some pages were already drawn.
        Printer->abort();
        return 0;
    }
    return printed;
}
