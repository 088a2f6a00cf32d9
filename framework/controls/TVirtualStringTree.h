#pragma once
// The string tree the framework's trees extend: nodes with per-node data, a
// header with columns, hidden nodes, a focused node and uniform row heights,
// on QTreeView. Cell texts come from OnGetText, or from the node's Texts.
#include "framework/controls/TVTHeaderFooter.h"
#include "framework/controls/TVirtualStringTreeModel.h"

#include <QIcon>
#include <QTreeView>
#include <functional>
#include <vector>

class TVirtualStringTree : public QTreeView {
    Q_OBJECT
public:
    explicit TVirtualStringTree(QWidget* parent = nullptr);
    ~TVirtualStringTree() override;

    TVTHeaderFooter& Header() { return header_; }
    const TVTHeaderFooter& Header() const { return header_; }
    TVirtualStringTreeModel& Model() { return *model_; }

    std::function<QString(const TVirtualNode& node, int column)> OnGetText;
    // The image of a cell; none when not set.
    std::function<QIcon(const TVirtualNode& node, int column)> OnGetImage;
    QString GetText(const TVirtualNode* node, int column) const;
    Qt::Alignment ColumnAlignment(int column) const;

    TVirtualNode* AddChild(TVirtualNode* parent = nullptr) { return model_->AddChild(parent); }
    TVirtualNode* InsertChild(TVirtualNode* parent, int position) { return model_->InsertChild(parent, position); }
    void Clear();
    // Number of top-level nodes.
    int RootNodeCount() const;
    // Every node, depth first.
    std::vector<TVirtualNode*> AllNodes();
    // Nodes a user can see: not hidden, with every ancestor shown and expanded.
    std::vector<TVirtualNode*> VisibleNodes();
    TVirtualNode* GetFirstVisible();

    void SetVisible(TVirtualNode* node, bool visible);
    // Orders the nodes by their text in the column (the model's sort).
    void SortTree(int column, Qt::SortOrder order);
    // Orders them again by the header's sort column, when sorting is on and
    // a column is chosen (after nodes were added).
    void Resort();
    void FullExpand() { expandAll(); }

    TVirtualNode* FocusedNode() const;
    // Focuses and selects the node (nothing for nullptr: focus and selection cleared).
    void SetFocusedNode(TVirtualNode* node);
    bool Selected(const TVirtualNode* node) const;
    int FocusedColumn() const;
    void ScrollIntoView(const TVirtualNode* node);

    int DefaultNodeHeight() const { return defaultNodeHeight_; }
    void SetDefaultNodeHeight(int height);

    // Suspends repainting; calls nest.
    void BeginUpdate();
    void EndUpdate();

    // Repaints one node.
    void InvalidateNode(const TVirtualNode* node);

    // From the header and its columns.
    void ColumnChanged(int column);
    void ColumnsInserted(int first, int last);
    void ColumnsRemoved();
    virtual void FooterChanged() {}
    virtual void FooterGeometryChanged() {}

signals:
    // A node was hidden or shown.
    void NodeVisibilityChanged(const QModelIndex& index);

private:
    void ApplyHidden(TVirtualNode* node);

    TVTHeaderFooter header_;
    TVirtualStringTreeModel* model_;
    int defaultNodeHeight_ = 18;
    int updateCount_ = 0;
};
