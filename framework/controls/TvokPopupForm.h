#pragma once
// The drop-down of the combo box and of the lookup combo box: a borderless
// popup window holding a search tree and a size grip. While the tree is not
// focused, keys that reach the popup go on to the owner, so the user keeps
// typing while the list filters. A lookup owner fills it from a data set
// (key, text and extra columns per row) and may filter its rows by a field.
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/text/Variant.h"
#include "framework/text/xyList.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QMenu;
class TDataSet;
class TvokComboBox;
class TvokComboEdit;
class TvokLookupCombobox;
class TvokSizeGrip;

// The per-node record of the popup's tree.
struct TPopupNodeRec : TVirtualNodeData {
    int Index = 0;     // the item's index in Items (0 for rows of a data set)
    text::Variant Key; // Empty when the list has no keys
    QString Text;
    std::unique_ptr<TVariantList> Values; // extra column values
};

class TvokPopupForm : public QWidget {
    Q_OBJECT
public:
    explicit TvokPopupForm(TvokComboEdit* owner);

    TvokComboEdit* FOwner;
    TvokComboBox* FOwnerCombo;        // the owner when it is a combo box
    TvokLookupCombobox* FOwnerLookup; // the owner when it is a lookup combo box
    bool OwnerFocused = false;
    bool DontHideBySearch = false;
    bool Changing = false;

    // The lookup's data: positions of the key and the list field in the data
    // set's field list (-1 when not there), the names of the extra fields, the
    // names as given to the last fill, and the row filter.
    int keyIdx = -1;
    int fldIdx = -1;
    QStringList slFields;
    QString KeyField;
    QString ListField;
    QString FilterField;
    text::Variant FilterVal = text::Variant::Null();

    TVirtualSearchStringTree* Tree() const { return FTree; }
    TvokSizeGrip* SizeGrip() const { return FSizeGrip; }
    static TPopupNodeRec* Rec(const TVirtualNode* node);

    // Moves the focus into the tree (queued, like a posted message).
    void DoFocus();
    // True while keys go to the tree rather than to the owner.
    bool TreeFocused() const { return treeFocused_; }
    // Keys go to the owner again (caret at the start, nothing selected).
    void FocusOwner();

    // Filters the rows to those beginning with the text (or only highlights with
    // DontHideBySearch) and passing the row filter, and offers the first
    // matching row for completion.
    bool SearchByText(const QString& SrchStr, bool ExactSrchStr, bool DontAddText);
    void LocateByText(const QString& text);
    // The position of an extra field (letter case ignored); -1 when none.
    int ExtraFieldIndex(const QString& name) const;
    // Whether a row passes the row filter (FilterField, FilterVal).
    bool PassesFilter(const TPopupNodeRec& rec) const;
    void SetItemHeight(int AItemHeight);
    void SetWidthHeight(int AWidth, int AHeight);
    void AdjustHeight();
    void AddButtonsFromPopupMenu(QMenu* APopupMenu);
    // The row the user chose goes to the owner.
    void AcceptFocusedNode();

    // Fills the rows from the data set. With both names given, the key and
    // list field (and, after ";" in ListField, the extra fields) are taken
    // anew; else those of the last fill stay. ColumnProps, a JSON array of
    // objects (Visible, AutoResize, Width, Caption), describes the columns.
    // Throws the data set's error for a missing field, and for a column
    // description whose element is not an object or names no column.
    void FillFromDataSet(TDataSet& ds, const QString& AKeyField, const QString& ColumnProps,
                         const QString& AListField);
    // The rows anew from the data set, with the fields of the last fill.
    void FillRows(TDataSet& ds);
    // The column that takes the width the others leave (-1: none).
    int AutoSizeIndex() const { return FAutoSizeIndex; }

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
    void SetExtraColumns(const QStringList& names);
    void ApplyColumnProps(const QString& ColumnProps);
    // Lets the auto-size column take the free width, or keeps every width as set.
    void SetAutoResize(bool on);

    TVirtualSearchStringTree* FTree;
    QWidget* FBottomPnl = nullptr;
    TvokSizeGrip* FSizeGrip;
    bool FIsFirstFocus = true;
    bool FIsFirstShow = true;
    bool treeFocused_ = false;
    int FAutoSizeIndex = 0;
};
