#pragma once
// Node storage of the string trees: a tree of nodes with per-node data, shown
// through one item model. The trees fetch a cell's text from the node (or from
// their OnGetText), so the model holds no texts of its own.
#include <QAbstractItemModel>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// Base of per-node data records; a node owns its record.
class TVirtualNodeData {
public:
    virtual ~TVirtualNodeData() = default;
};

struct TVirtualNode {
    TVirtualNode* Parent = nullptr;
    std::vector<std::unique_ptr<TVirtualNode>> Children;
    // Cell texts for trees without OnGetText.
    QStringList Texts;
    std::unique_ptr<TVirtualNodeData> Data;
    // A spare byte for the tree's user (the popup's search marks).
    uint8_t Mark = 0;
    // Hidden nodes keep their place but are not shown.
    bool Visible = true;

    // Position among the siblings.
    int Index() const;
};

class TVirtualStringTree;

class TVirtualStringTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TVirtualStringTreeModel(TVirtualStringTree* tree);

    TVirtualNode* Root() { return &root_; }
    const TVirtualNode* Root() const { return &root_; }
    TVirtualNode* AddChild(TVirtualNode* parent);
    // A new child at position (0 = first) among the parent's children.
    TVirtualNode* InsertChild(TVirtualNode* parent, int position);
    void Clear();

    QModelIndex IndexOf(const TVirtualNode* node, int column = 0) const;
    static TVirtualNode* NodeOf(const QModelIndex& index);

    void ColumnsInserted(int first, int last);
    void ColumnsRemoved();
    void HeaderChanged(int column);
    void NodeChanged(const TVirtualNode* node);

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Orders every node's children by their text in the column (as the tree
    // shows it: Russian order, case aside, numbers by value); equal texts
    // keep their order. The
    // focus and the selection stay on their nodes. A column outside the
    // header does nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    const TVirtualNode* NodeOrRoot(const QModelIndex& index) const;

    TVirtualStringTree* tree_;
    TVirtualNode root_;
};
