#pragma once
// Keeps a string tree's first column in place while the tree scrolls
// sideways: a second view of the same nodes, showing only that column, lies
// over the tree's left edge (the frozen-column arrangement of Qt's item
// views). It shares the tree's model, selection, focus and cell painting;
// its rows follow the tree's vertical scrolling, its column the tree's
// column width, sort glyph, hidden and expanded nodes, and a click on it
// is a click on the tree. The tree owns it.
#include <QTreeView>

class TVirtualStringTree;

class TVirtualTreeFixedColumn : public QTreeView {
    Q_OBJECT
public:
    explicit TVirtualTreeFixedColumn(TVirtualStringTree* tree);

    // Lays it over the tree's first column again.
    void UpdatePlace();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A row picked here is the tree's whole row, its other columns included.
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

private:
    // Only the first column is shown.
    void HideOtherColumns();
    // Hidden and expanded nodes as the tree has them.
    void FollowRows();
    void FollowStyle();

    TVirtualStringTree* tree_;
};
