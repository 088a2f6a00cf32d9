/*
 * Builds a second QTreeView as a child of the tree that shares the tree's model, selection model
 * and delegate, shows only column 0 and lies over the tree's viewport, so the first column stays
 * put while the tree scrolls sideways. Signal connections mirror vertical scrolling, column-0
 * width, the sort glyph and expand or collapse in both directions, and copy hidden rows from the
 * tree one way. Event filters on the tree, its viewport and its header place the overlay again and
 * follow the tree's style. Model resets and layout changes rerun FollowRows, because hidden and
 * expanded rows are view state the model does not carry.
 */
#include "framework/controls/TVirtualTreeFixedColumn.h"

#include "framework/controls/TVirtualStringTree.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <functional>

namespace {

// Every index of the model, depth first.
void ForEachIndex(const QAbstractItemModel& model, const QModelIndex& parent,
                  const std::function<void(const QModelIndex&)>& fn) {
    // Visits every row at column 0, each index's children right after it, whether expanded or not.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        fn(index);
        ForEachIndex(model, index, fn);
    }
}

} // namespace

TVirtualTreeFixedColumn::TVirtualTreeFixedColumn(TVirtualStringTree* tree) : QTreeView(tree), tree_(tree) {
    setModel(tree->model());
    // One selection model makes the current item and the selection a single state for both views.
    setSelectionModel(tree->selectionModel());
    setItemDelegate(tree->itemDelegate());
    // Keyboard focus goes to the tree.
    setFocusProxy(tree);
    setFrameStyle(QFrame::NoFrame);
    // No scroll bars of its own; its rows are driven by the tree's vertical bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformRowHeights(tree->uniformRowHeights());
    setSelectionBehavior(tree->selectionBehavior());
    setSelectionMode(tree->selectionMode());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(tree->verticalScrollMode());
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    FollowStyle();

    // Rows scroll together, whichever view is scrolled.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, tree->verticalScrollBar(), &QScrollBar::setValue);
    // A two-way link; setValue with an unchanged value emits nothing, so the pair does not loop.
    connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The column is one width, whichever header resizes it.
    connect(tree->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only column 0 is mirrored; its width is also this view's width, so the overlay is placed
        // again.
        if (section == 0) {
            setColumnWidth(0, size);
            UpdatePlace();
        }
    });
    connect(header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // The tree's own resize signal then comes back here with the same size.
        if (section == 0)
            tree_->setColumnWidth(0, size);
    });
    // One sort glyph; a click on this header sorts the tree.
    connect(tree->header(), &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        // Blocked so setting the glyph here does not re-emit and bounce back through the link
        // below.
        const QSignalBlocker quiet(header());
        header()->setSortIndicator(section, order);
        header()->setSortIndicatorShown(tree_->header()->isSortIndicatorShown());
    });
    // A click on this header sets the tree's sort indicator, which the tree acts on when its
    // sorting is enabled.
    connect(header(), &QHeaderView::sortIndicatorChanged, tree->header(), &QHeaderView::setSortIndicator);
    // Expansion is mirrored in both directions.
    connect(tree, &QTreeView::expanded, this, &QTreeView::expand);
    connect(tree, &QTreeView::collapsed, this, &QTreeView::collapse);
    connect(this, &QTreeView::expanded, tree, &QTreeView::expand);
    connect(this, &QTreeView::collapsed, tree, &QTreeView::collapse);
    // Hidden rows follow the tree only, one way.
    connect(tree, &TVirtualStringTree::NodeVisibilityChanged, this,
            [this](const QModelIndex& index) { setRowHidden(index.row(), index.parent(), tree_->isRowHidden(index.row(), index.parent())); });
    // Columns added to or removed from the model would otherwise show here, so hiding is
    // reapplied.
    for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(model(), signal, this, [this] { HideOtherColumns(); });
    // A reset drops the views' hidden and expanded state, so both are set again from the tree.
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        HideOtherColumns();
        FollowRows();
    });
    // After a sort, hidden and expanded rows are copied again from the tree.
    connect(model(), &QAbstractItemModel::layoutChanged, this, [this] { FollowRows(); });

    // Resizes, shows and layout changes of the tree, its viewport or its header all move the area
    // to cover.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    tree->header()->installEventFilter(this);
    HideOtherColumns();
    FollowRows();
    // Starts at the tree's current column-0 width.
    setColumnWidth(0, tree->columnWidth(0));
    UpdatePlace();
    // A child made after its parent is already shown stays hidden until shown itself.
    show();
}

void TVirtualTreeFixedColumn::HideOtherColumns() {
    // Every column but 0 is hidden; columnCount reads the header and is at least one.
    for (int column = 0; column < model()->columnCount(); ++column)
        setColumnHidden(column, column != 0);
    // Clicks on this header sort only if clicks on the tree's header would.
    header()->setSectionsClickable(tree_->header()->sectionsClickable());
    {
        // Blocked so copying the glyph does not set the tree's indicator back through the link.
        const QSignalBlocker quiet(header());
        header()->setSortIndicator(tree_->header()->sortIndicatorSection(), tree_->header()->sortIndicatorOrder());
    }
    header()->setSortIndicatorShown(tree_->header()->isSortIndicatorShown());
    setColumnWidth(0, tree_->columnWidth(0));
}

void TVirtualTreeFixedColumn::FollowRows() {
    // Copies state for every index, so the cost grows with the node count on each reset and layout
    // change.
    ForEachIndex(*model(), {}, [this](const QModelIndex& index) {
        setRowHidden(index.row(), index.parent(), tree_->isRowHidden(index.row(), index.parent()));
        setExpanded(index, tree_->isExpanded(index));
    });
}

void TVirtualTreeFixedColumn::FollowStyle() {
    // The style is set only when it differs, so no needless StyleChange follows.
    if (style() != tree_->style())
        setStyle(tree_->style());
    setRootIsDecorated(tree_->rootIsDecorated());
    setItemsExpandable(tree_->itemsExpandable());
    setIndentation(tree_->indentation());
    setAlternatingRowColors(tree_->alternatingRowColors());
}

void TVirtualTreeFixedColumn::UpdatePlace() {
    const QRect vp = tree_->viewport()->geometry();
    const bool headerShown = !tree_->header()->isHidden();
    // The top is the tree's header top when it shows, else the viewport's; the height runs to the
    // viewport's bottom. Header top 0 with viewport bottom 223 gives height 224.
    const int top = headerShown ? tree_->header()->geometry().top() : vp.top();
    header()->setVisible(headerShown);
    if (headerShown)
        header()->setFixedHeight(tree_->header()->height());
    // As wide as column 0 but no wider than the viewport: a 300-pixel column in a 200-pixel
    // viewport gives 200.
    setGeometry(vp.left(), top, std::min(tree_->columnWidth(0), vp.width()), vp.bottom() - top + 1);
    verticalScrollBar()->setValue(tree_->verticalScrollBar()->value());
    // Hiding the tree's column 0 hides the overlay with it.
    if (tree_->isColumnHidden(0) != isHidden())
        setVisible(!tree_->isColumnHidden(0));
}

void TVirtualTreeFixedColumn::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    // The Rows flag makes a click or drag here select whole rows, including the columns hidden in
    // this view.
    if (selectionBehavior() == QAbstractItemView::SelectRows)
        command |= QItemSelectionModel::Rows;
    QTreeView::setSelection(rect, command);
}

bool TVirtualTreeFixedColumn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // Any of these events on a watched object places the overlay again.
        UpdatePlace();
        break;
    case QEvent::StyleChange:
        // Style changes count only when they are the tree's own.
        if (watched == tree_)
            FollowStyle();
        break;
    default:
        break;
    }
    // Events are never consumed here; the base filter decides.
    return QTreeView::eventFilter(watched, event);
}
