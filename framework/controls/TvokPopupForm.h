#pragma once
// The combo box's drop-down: a borderless popup window holding a search tree
// and a size grip. While the tree is not focused, keys that reach the popup go
// on to the combo box, so the user keeps typing while the list filters.
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/text/Variant.h"
#include "framework/text/xyList.h"

#include <QWidget>
#include <memory>

class QMenu;
class TvokComboBox;
class TvokSizeGrip;

// The per-node record of the popup's tree.
struct TPopupNodeRec : TVirtualNodeData {
    int Index = 0;     // the item's index in Items
    text::Variant Key; // Empty when the list has no keys
    QString Text;
    std::unique_ptr<TVariantList> Values; // extra column values
};

class TvokPopupForm : public QWidget {
    Q_OBJECT
public:
    explicit TvokPopupForm(TvokComboBox* owner);

    TvokComboBox* FOwnerCombo;
    bool OwnerFocused = false;
    bool DontHideBySearch = false;
    bool Changing = false;
    // Filter of the lookup combo box; empty here.
    QString FilterField;

    TVirtualSearchStringTree* Tree() const { return FTree; }
    TvokSizeGrip* SizeGrip() const { return FSizeGrip; }
    static TPopupNodeRec* Rec(const TVirtualNode* node);

    // Moves the focus into the tree (queued, like a posted message).
    void DoFocus();
    // True while keys go to the tree rather than to the combo box.
    bool TreeFocused() const { return treeFocused_; }
    // Keys go to the combo box again (caret at the start, nothing selected).
    void FocusOwner();

    // Filters the rows to those beginning with the text (or only highlights with
    // DontHideBySearch) and offers the first matching row for completion.
    bool SearchByText(const QString& SrchStr, bool ExactSrchStr, bool DontAddText);
    void LocateByText(const QString& text);
    void SetItemHeight(int AItemHeight);
    void SetWidthHeight(int AWidth, int AHeight);
    void AdjustHeight();
    void AddButtonsFromPopupMenu(QMenu* APopupMenu);
    // The row the user chose becomes the combo box's text.
    void AcceptFocusedNode();

    // Where the popup goes for a control at owner (screen coordinates) wanting
    // height: below the control, shortened to keep one control height free above
    // the work area's bottom; when that leaves less than minimum, above the
    // control if there is more room there, else minimum high below it.
    static QRect Placement(const QRect& owner, int width, int height, int minimum, const QRect& workArea);
    // Places and sizes the popup for its owner.
    void PlaceAtOwner(int height);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusTree();
    bool TreeKey(QKeyEvent* event);
    int RowHeight() const;

    TVirtualSearchStringTree* FTree;
    QWidget* FBottomPnl = nullptr;
    TvokSizeGrip* FSizeGrip;
    bool FIsFirstFocus = true;
    bool FIsFirstShow = true;
    bool treeFocused_ = false;
};
