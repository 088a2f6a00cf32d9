/*
 * Wraps a QTreeView around a TVirtualStringTreeModel it creates as a Qt child, and lets callers
 * work with TVirtualNode pointers instead of model indexes. Cell texts reach the model's data()
 * through GetText, from OnGetText or else the node's Texts. Visibility, focus, selection and
 * scrolling turn a node into an index with the model's IndexOf and hand it to the view. Node lists
 * are built depth first by the local Walk helper, and header column changes are passed on to the
 * model as notifications so the view refreshes.
 */
#include "framework/controls/TVirtualStringTree.h"

#include "framework/controls/TVirtualTreeFixedColumn.h"

#include <QHeaderView>

TVirtualStringTree::TVirtualStringTree(QWidget* parent)
    : QTreeView(parent), header_(this), model_(new TVirtualStringTreeModel(this)) {
    setModel(model_);
    // Uniform heights let the view size every row from one hint; the model answers SizeHintRole
    // with DefaultNodeHeight for each cell.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns keep the widths they are given; the last one is not stretched to the viewport's
    // edge.
    header()->setStretchLastSection(false);
}

TVirtualStringTree::~TVirtualStringTree() {
    // A frozen first column follows the tree through event filters on it:
    // it goes while the tree is still whole, not when the base classes'
    // destructors hide what is left of it.
    qDeleteAll(findChildren<TVirtualTreeFixedColumn*>(Qt::FindDirectChildrenOnly));
}

// A set OnGetText wins even when the node has Texts; without it, a column past the end of Texts
// gives an empty string through QStringList::value.
QString TVirtualStringTree::GetText(const TVirtualNode* node, int column) const {
    if (OnGetText)
        return OnGetText(*node, column);
    return node->Texts.value(column);
}

Qt::Alignment TVirtualStringTree::ColumnAlignment(int column) const {
    const TVirtualTreeColumnFooter* c = header_.Columns().Items(column);
    // A column the header does not have (Items gives null) falls back to left, vertically centred.
    return c ? c->Alignment() : Qt::AlignLeft | Qt::AlignVCenter;
}

void TVirtualStringTree::Clear() { model_->Clear(); }

// Counts the root's direct children only, not their descendants.
int TVirtualStringTree::RootNodeCount() const { return static_cast<int>(model_->Root()->Children.size()); }

namespace {
// Appends a node's children in order, each followed by its own subtree, so a parent always
// precedes its descendants; keep rejects a child together with its whole subtree, and descend
// decides whether a kept child is entered.
template <class Keep, class Descend>
void Walk(TVirtualNode* node, std::vector<TVirtualNode*>& out, const Keep& keep, const Descend& descend) {
    for (auto& child : node->Children) {
        if (!keep(child.get()))
            continue;
        out.push_back(child.get());
        if (descend(child.get()))
            Walk(child.get(), out, keep, descend);
    }
}
} // namespace

std::vector<TVirtualNode*> TVirtualStringTree::AllNodes() {
    std::vector<TVirtualNode*> out;
    // Both predicates accept everything, so hidden and collapsed nodes are listed too.
    Walk(model_->Root(), out, [](TVirtualNode*) { return true; }, [](TVirtualNode*) { return true; });
    return out;
}

std::vector<TVirtualNode*> TVirtualStringTree::VisibleNodes() {
    std::vector<TVirtualNode*> out;
    // A hidden node drops out with all its descendants; a collapsed one is listed but its children
    // are not. E.g. top-level A (expanded, child A1) and B (hidden, child B1) give A, A1.
    Walk(
        model_->Root(), out, [](TVirtualNode* n) { return n->Visible; },
        [this](TVirtualNode* n) { return isExpanded(model_->IndexOf(n)); });
    return out;
}

TVirtualNode* TVirtualStringTree::GetFirstVisible() {
    // Builds the whole visible list just to take its head; nullptr when there are no nodes or
    // every top-level node is hidden.
    const auto nodes = VisibleNodes();
    return nodes.empty() ? nullptr : nodes.front();
}

void TVirtualStringTree::SetVisible(TVirtualNode* node, bool visible) {
    // The early return makes NodeVisibilityChanged fire only on a real change.
    if (node->Visible == visible)
        return;
    node->Visible = visible;
    ApplyHidden(node);
}

void TVirtualStringTree::ApplyHidden(TVirtualNode* node) {
    const QModelIndex index = model_->IndexOf(node);
    // The view hides rows by row number under a parent index, so the node's index is split into
    // both; the signal lets a frozen column copy the same state.
    setRowHidden(index.row(), index.parent(), !node->Visible);
    emit NodeVisibilityChanged(index);
}

void TVirtualStringTree::SortTree(int column, Qt::SortOrder order) { model_->sort(column, order); }

void TVirtualStringTree::Resort() {
    // sortIndicatorSection is negative when no column is chosen; then the current order is left as
    // it is.
    if (isSortingEnabled() && header()->sortIndicatorSection() >= 0)
        SortTree(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
}

TVirtualNode* TVirtualStringTree::FocusedNode() const { return TVirtualStringTreeModel::NodeOf(currentIndex()); }

void TVirtualStringTree::SetFocusedNode(TVirtualNode* node) {
    if (!node) {
        // With no node, the current index and selection are both cleared.
        selectionModel()->clear();
        return;
    }
    // Keeps the column focus was in, so moving between rows does not jump to column 0.
    const QModelIndex index = model_->IndexOf(node, std::max(0, FocusedColumn()));
    // ClearAndSelect with Rows replaces the selection with the node's whole row, matching the row
    // selection set in the constructor.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TVirtualStringTree::Selected(const TVirtualNode* node) const {
    // Asks about the whole row, so the answer does not depend on which column is current.
    return selectionModel()->isRowSelected(model_->IndexOf(node).row(), model_->IndexOf(node).parent());
}

// Without a current index the focused column counts as 0.
int TVirtualStringTree::FocusedColumn() const { return currentIndex().isValid() ? currentIndex().column() : 0; }

void TVirtualStringTree::ScrollIntoView(const TVirtualNode* node) {
    scrollTo(model_->IndexOf(node), QAbstractItemView::PositionAtCenter);
}

void TVirtualStringTree::SetDefaultNodeHeight(int height) {
    // Zero, negative or unchanged heights are ignored; doItemsLayout makes the view ask every
    // row's size hint again.
    if (height <= 0 || height == defaultNodeHeight_)
        return;
    defaultNodeHeight_ = height;
    doItemsLayout();
}

void TVirtualStringTree::BeginUpdate() {
    // Only the outermost call turns painting off: Begin, Begin, End leaves it off until the second
    // End.
    if (updateCount_++ == 0)
        setUpdatesEnabled(false);
}

void TVirtualStringTree::EndUpdate() {
    // An End with the count already at zero is ignored, so the count never goes negative and
    // painting is not re-enabled twice.
    if (updateCount_ > 0 && --updateCount_ == 0)
        setUpdatesEnabled(true);
}

void TVirtualStringTree::InvalidateNode(const TVirtualNode* node) {
    // A null node is ignored.
    if (node)
        model_->NodeChanged(node);
}

// The model reads column texts from the header on demand, so telling it is enough.
void TVirtualStringTree::ColumnChanged(int column) { model_->HeaderChanged(column); }

void TVirtualStringTree::ColumnsInserted(int first, int last) { model_->ColumnsInserted(first, last); }

void TVirtualStringTree::ColumnsRemoved() { model_->ColumnsRemoved(); }
