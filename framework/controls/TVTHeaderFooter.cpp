/*
 * Keeps the header columns of a string tree and paints the footer row under its rows. A column
 * stores its text, alignment and footer text itself, while its width and visibility live in the
 * tree's QHeaderView once the view has a section at the column's index, and in width_ and visible_
 * before that. Every setter tells the tree what changed (ColumnChanged, FooterChanged,
 * ColumnsInserted, ColumnsRemoved or FooterGeometryChanged) so that it can update its model and
 * repaint. PaintFooter draws one header-styled cell per visible column, following the view's
 * section order, sizes and scrolling.
 */
#include "framework/controls/TVTHeaderFooter.h"

#include "framework/controls/TVirtualStringTree.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

// A linear search in the owner's list, so the index follows the column's position after other
// columns are added or cleared.
int TVirtualTreeColumnFooter::Index() const { return owner_->IndexOf(this); }

void TVirtualTreeColumnFooter::SetText(const QString& text) {
    text_ = text;
    owner_->Header()->Treeview()->ColumnChanged(Index());
}

int TVirtualTreeColumnFooter::Width() const {
    const QHeaderView* view = owner_->Header()->Treeview()->header();
    const int i = Index();
    // The view's section size wins when the section exists; otherwise the stored width.
    return i < view->count() ? view->sectionSize(i) : width_;
}

void TVirtualTreeColumnFooter::SetWidth(int width) {
    // The value is stored even when the view has no section yet, so Width still returns it.
    width_ = width;
    QHeaderView* view = owner_->Header()->Treeview()->header();
    if (Index() < view->count())
        view->resizeSection(Index(), width);
}

void TVirtualTreeColumnFooter::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    owner_->Header()->Treeview()->ColumnChanged(Index());
}

bool TVirtualTreeColumnFooter::Visible() const {
    const QHeaderView* view = owner_->Header()->Treeview()->header();
    // Like Width: the view's hidden state, once a section exists for this index.
    return Index() < view->count() ? !view->isSectionHidden(Index()) : visible_;
}

void TVirtualTreeColumnFooter::SetVisible(bool visible) {
    visible_ = visible;
    QHeaderView* view = owner_->Header()->Treeview()->header();
    if (Index() < view->count())
        view->setSectionHidden(Index(), !visible);
}

void TVirtualTreeColumnFooter::SetFooterText(const QString& text) {
    // Setting the same text again triggers no repaint.
    if (text == footerText_)
        return;
    footerText_ = text;
    owner_->Header()->Treeview()->FooterChanged();
}

void TVirtualTreeColumnFooter::Assign(const TVirtualTreeColumnFooter& source) {
    // Text, alignment and footer text are copied as fields; width and visibility go through their
    // setters so the header view follows them.
    footerText_ = source.footerText_;
    text_ = source.text_;
    alignment_ = source.alignment_;
    SetWidth(source.Width());
    SetVisible(source.Visible());
}

bool TVirtualTreeColumnFooter::Equals(const TVirtualTreeColumnFooter& other) const {
    // Width and visibility are compared as the view reports them, not as stored.
    return text_ == other.text_ && alignment_ == other.alignment_ && Width() == other.Width() &&
           Visible() == other.Visible() && footerText_ == other.footerText_;
}

TVirtualTreeColumnFooter* TVirtualTreeColumnsFooter::Items(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return columns_[static_cast<size_t>(index)].get();
}

TVirtualTreeColumnFooter* TVirtualTreeColumnsFooter::Add() {
    columns_.push_back(std::make_unique<TVirtualTreeColumnFooter>(this));
    // For example, the third Add leaves Count 3, so index 2 and ColumnsInserted(2, 2).
    const int index = Count() - 1;
    TVirtualStringTree* tree = header_->Treeview();
    // The model always shows one column; the first added column takes it over.
    if (index > 0)
        tree->ColumnsInserted(index, index);
    else
        tree->ColumnChanged(0);
    TVirtualTreeColumnFooter* column = columns_.back().get();
    // Each new column starts 100 wide, applied through SetWidth so that an existing section is
    // resized too.
    column->SetWidth(100);
    return column;
}

void TVirtualTreeColumnsFooter::Clear() {
    columns_.clear();
    // The columns are destroyed first, then the tree is told, so the tree sees the list already
    // empty.
    header_->Treeview()->ColumnsRemoved();
}

int TVirtualTreeColumnsFooter::IndexOf(const TVirtualTreeColumnFooter* column) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].get() == column)
            return static_cast<int>(i);
    // -1 for a column that is not in this collection.
    return -1;
}

void TVirtualTreeColumnsFooter::PaintFooter(QPainter& painter, const QRect& R, int HOffset, int VOffset) const {
    Q_UNUSED(VOffset);
    if (R.isEmpty())
        return;
    const TVirtualStringTree* tree = header_->Treeview();
    const QHeaderView* view = tree->header();
    QStyle* style = tree->style();
    // Cells are no taller than the footer height or the strip given, whichever is smaller.
    const int height = std::min(header_->FooterHeight(), R.height());
    painter.save();
    painter.setClipRect(R);
    QStyleOptionHeader background;
    background.initFrom(view);
    background.rect = R;
    // The whole strip is first painted as empty header area, so space right of the last column and
    // gaps left by hidden columns look like a header.
    style->drawControl(QStyle::CE_HeaderEmptyArea, &background, &painter, view);
    for (int visual = 0; visual < view->count(); ++visual) {
        const int logical = view->logicalIndex(visual);
        const TVirtualTreeColumnFooter* column = Items(logical);
        // Sections with no column object, and hidden ones, get no cell.
        if (!column || view->isSectionHidden(logical))
            continue;
        // Sections are walked in display order and placed by their view position plus HOffset, so
        // the footer scrolls with the header.
        const QRect cell(R.left() + view->sectionPosition(logical) + HOffset, R.top(), view->sectionSize(logical),
                         height);
        // Later sections in display order lie further right, so none of them can reach into R
        // either.
        if (cell.left() >= R.right())
            break;
        QStyleOptionHeader opt;
        opt.initFrom(view);
        opt.rect = cell;
        opt.section = logical;
        opt.position = QStyleOptionHeader::Middle;
        style->drawControl(QStyle::CE_HeaderSection, &opt, &painter, view);
        if (column->FooterText().isEmpty())
            continue;
        // The text is inset by 2 + Margin (6 px) on each side and 2 px top and bottom, so a 100 px
        // wide cell leaves 88 px for text.
        const QRect area = cell.adjusted(2 + column->Margin(), 2, -2 - column->Margin(), -2);
        const bool enabled = column->Enabled() && tree->isEnabled();
        // Disabled text is used when either the column or the whole tree is disabled.
        painter.setPen(tree->palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.setFont(view->font());
        // The column's horizontal alignment is kept, the text is always centred vertically, and it
        // stays on one line.
        painter.drawText(area, static_cast<int>(column->Alignment() | Qt::AlignVCenter) | Qt::TextSingleLine,
                         column->FooterText());
    }
    painter.restore();
}

void TVTHeaderFooter::SetShowFooter(bool show) {
    // Showing or hiding again with no change does not relayout.
    if (show == showFooter_)
        return;
    showFooter_ = show;
    tree_->FooterGeometryChanged();
}

void TVTHeaderFooter::SetFooterHeight(int height) {
    footerHeight_ = height;
    tree_->FooterGeometryChanged();
}

// Visible, SetVisible and Height all go to the tree's header view; Height is the header's height,
// not the footer's.
bool TVTHeaderFooter::Visible() const { return !tree_->isHeaderHidden(); }

void TVTHeaderFooter::SetVisible(bool visible) { tree_->setHeaderHidden(!visible); }

int TVTHeaderFooter::Height() const { return tree_->header()->height(); }
