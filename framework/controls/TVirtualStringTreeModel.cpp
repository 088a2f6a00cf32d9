/*
 * Keeps nodes as a tree of unique_ptr children under a root the model owns, and shows them through
 * QAbstractItemModel with each index's internal pointer set to its node. A node's row is its place
 * in its parent's Children, found by a linear search, and the root stands for the invalid index.
 * Structural changes go through the begin/end notification pairs so attached views stay in step;
 * texts, alignment, icons and row height are asked of the owning tree whenever a view needs them.
 * Sorting reorders Children in place and moves persistent indexes along with their nodes.
 */
#include "framework/controls/TVirtualStringTreeModel.h"

#include "framework/controls/TVTHeaderFooter.h"
#include "framework/controls/TVirtualStringTree.h"

#include <QCollator>
#include <QSize>
#include <algorithm>

int TVirtualNode::Index() const {
    // A node without a Parent, such as the root, answers 0; a node missing from its parent's list
    // gives -1. The search grows with the number of siblings.
    if (!Parent)
        return 0;
    for (size_t i = 0; i < Parent->Children.size(); ++i)
        if (Parent->Children[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

TVirtualStringTreeModel::TVirtualStringTreeModel(TVirtualStringTree* tree) : QAbstractItemModel(tree), tree_(tree) {}

TVirtualNode* TVirtualStringTreeModel::AddChild(TVirtualNode* parent) {
    // Appends: the position equals the current number of children.
    return InsertChild(parent, static_cast<int>((parent ? parent : &root_)->Children.size()));
}

TVirtualNode* TVirtualStringTreeModel::InsertChild(TVirtualNode* parent, int position) {
    if (!parent)
        parent = &root_;
    // Out-of-range positions are clamped: -3 becomes 0, and 10 with 4 children becomes 4, an
    // append.
    const int row = std::clamp(position, 0, static_cast<int>(parent->Children.size()));
    // Views must be told before the vector changes; a top-level node's parent is the invalid
    // index.
    beginInsertRows(parent == &root_ ? QModelIndex() : IndexOf(parent), row, row);
    auto node = std::make_unique<TVirtualNode>();
    node->Parent = parent;
    TVirtualNode* added = node.get();
    // The parent's Children takes ownership; the returned raw pointer stays valid until the node
    // is removed or the tree cleared.
    parent->Children.insert(parent->Children.begin() + row, std::move(node));
    endInsertRows();
    return added;
}

void TVirtualStringTreeModel::Clear() {
    // Every node is destroyed at once, so every index and node pointer held elsewhere goes stale;
    // a reset tells the views so.
    beginResetModel();
    root_.Children.clear();
    endResetModel();
}

QModelIndex TVirtualStringTreeModel::IndexOf(const TVirtualNode* node, int column) const {
    // Null, the root and parentless nodes have no index; the root is represented by the invalid
    // QModelIndex.
    if (!node || node == &root_ || !node->Parent)
        return {};
    // The row comes from the linear search in Index(); const is cast away only to store the
    // pointer in the index.
    return createIndex(node->Index(), column, const_cast<TVirtualNode*>(node));
}

TVirtualNode* TVirtualStringTreeModel::NodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<TVirtualNode*>(index.internalPointer()) : nullptr;
}

const TVirtualNode* TVirtualStringTreeModel::NodeOrRoot(const QModelIndex& index) const {
    // The invalid index stands for the root, so top-level queries read the root's children.
    return index.isValid() ? NodeOf(index) : &root_;
}

void TVirtualStringTreeModel::ColumnsInserted(int first, int last) {
    // Columns hold no stored data here, since columnCount reads the header; the notification alone
    // lets views add the sections.
    beginInsertColumns(QModelIndex(), first, last);
    endInsertColumns();
}

void TVirtualStringTreeModel::ColumnsRemoved() {
    // No removed range is passed in, so views are reset wholesale.
    beginResetModel();
    endResetModel();
}

void TVirtualStringTreeModel::HeaderChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

void TVirtualStringTreeModel::NodeChanged(const TVirtualNode* node) {
    const QModelIndex first = IndexOf(node, 0);
    // Spans the node's whole row, columns 0 to columnCount-1; a node without an index emits
    // nothing.
    if (first.isValid())
        emit dataChanged(first, IndexOf(node, columnCount({}) - 1));
}

QModelIndex TVirtualStringTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TVirtualNode* p = NodeOrRoot(parent);
    // Rows are checked against the parent's children and columns against the header's count;
    // anything outside gives the invalid index.
    if (row < 0 || row >= static_cast<int>(p->Children.size()) || column < 0 || column >= columnCount(parent))
        return {};
    return createIndex(row, column, p->Children[static_cast<size_t>(row)].get());
}

QModelIndex TVirtualStringTreeModel::parent(const QModelIndex& child) const {
    const TVirtualNode* node = NodeOf(child);
    // A top-level node's parent is the root, which is the invalid index; a parent index always
    // uses column 0.
    if (!node || !node->Parent || node->Parent == &root_)
        return {};
    return IndexOf(node->Parent, 0);
}

int TVirtualStringTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 indexes have children, as QTreeView expects.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(NodeOrRoot(parent)->Children.size());
}

int TVirtualStringTreeModel::columnCount(const QModelIndex&) const {
    // At least one column, so nodes still show when the header has none.
    return std::max(1, tree_->Header().Columns().Count());
}

QVariant TVirtualStringTreeModel::data(const QModelIndex& index, int role) const {
    const TVirtualNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return tree_->GetText(node, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(tree_->ColumnAlignment(index.column()));
    case Qt::DecorationRole:
        // With no OnGetImage the cell has no icon.
        return tree_->OnGetImage ? QVariant(tree_->OnGetImage(*node, index.column())) : QVariant();
    case Qt::SizeHintRole:
        // A width of -1 leaves the width to the view; the height is the tree's DefaultNodeHeight
        // for every cell.
        return QSize(-1, tree_->DefaultNodeHeight());
    default:
        return {};
    }
}

QVariant TVirtualStringTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal header has titles; rows have none.
    if (orientation != Qt::Horizontal)
        return {};
    const TVirtualTreeColumnFooter* column = tree_->Header().Columns().Items(section);
    if (!column)
        return {};
    if (role == Qt::DisplayRole)
        return column->Text();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column->Alignment());
    return {};
}

void TVirtualStringTreeModel::sort(int column, Qt::SortOrder order) {
    // Bounded by the header's own count, so with no header columns nothing sorts even though
    // columnCount reports 1.
    if (column < 0 || column >= tree_->Header().Columns().Count())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Focus and selection live in persistent indexes whose rows are about to change, so each is
    // noted as a node and column pair first.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<const TVirtualNode*, int>> kept;
    for (const QModelIndex& index : before)
        kept.emplace_back(NodeOf(index), index.column());

    // The program's texts are Russian: Russian order (ICU's, whatever the
    // machine's locale), letter case aside, numbers by their value.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // A stack of parents, each pushing its sorted children, so every level of the tree ends up
    // sorted.
    std::vector<TVirtualNode*> parents{&root_};
    while (!parents.empty()) {
        TVirtualNode* parent = parents.back();
        parents.pop_back();
        std::vector<std::pair<QString, std::unique_ptr<TVirtualNode>>> keyed;
        for (auto& child : parent->Children)
            keyed.emplace_back(tree_->GetText(child.get(), column), std::move(child));
        // stable_sort keeps equal texts in their old order, and descending flips the comparison
        // instead of reversing, so ties keep their order both ways. With numeric mode, texts 10,
        // 9, 9 ascending become 9, 9, 10.
        std::stable_sort(keyed.begin(), keyed.end(), [&collator, order](const auto& a, const auto& b) {
            const int c = collator.compare(a.first, b.first);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        for (size_t i = 0; i < keyed.size(); ++i) {
            parent->Children[i] = std::move(keyed[i].second);
            parents.push_back(parent->Children[i].get());
        }
    }

    QModelIndexList after;
    for (const auto& [node, col] : kept)
        after.push_back(IndexOf(node, col));
    // Persistent indexes move before layoutChanged, so views find focus and selection on the same
    // nodes.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
