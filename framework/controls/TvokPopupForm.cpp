/*
 * Builds the popup around a search tree that shows each node's TPopupNodeRec, sizes it from the
 * owner's item height and drop-down count, and places it below or above the owner on the owner's
 * screen. Keys are routed by treeFocused_: while it is false they go to the owner, both from the
 * popup itself and, through the event filter, from the tree. DoFocus queues the switch into the
 * tree; Backspace, Delete and FocusOwner switch back. A click or Enter hands the focused row to
 * the owner through AcceptRow, and hiding tells the owner CloseUp.
 */
#include "framework/controls/TvokPopupForm.h"

#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokLookupCombobox.h"
#include "framework/controls/TvokSizeGrip.h"
#include "framework/controls/VokValue.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TvokPopupForm::TvokPopupForm(TvokComboEdit* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), FOwner(owner),
      FOwnerCombo(dynamic_cast<TvokComboBox*>(owner)), FOwnerLookup(dynamic_cast<TvokLookupCombobox*>(owner)),
      FTree(new TVirtualSearchStringTree(this)) {
    // Records whether the owner had the focus at the moment the popup was made.
    OwnerFocused = owner->hasFocus();
    // The grip is a child of the popup but not in the layout, so it is raised above the tree to
    // stay visible in its corner.
    FSizeGrip = new TvokSizeGrip(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTree);

    FTree->setHeaderHidden(true);
    FTree->setRootIsDecorated(false);
    FTree->setFrameShape(QFrame::NoFrame);
    FTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTree->header()->setSectionsMovable(false);
    // Column 0 shows the row's text; columns added later show the extra values.
    FTree->Header().Columns().Add();
    // FAutoSizeIndex starts at 0, so the text column takes the free width.
    SetAutoResize(true);
    FTree->OnGetText = [](const TVirtualNode& node, int column) -> QString {
        const TPopupNodeRec* rec = Rec(&node);
        if (!rec)
            return {};
        if (column == 0)
            return rec->Text;
        // Column k (k > 0) reads the extra value k - 1; rows without Values show nothing there.
        return rec->Values ? vok::ToQ(rec->Values->GetValue(column - 1).toString()) : QString();
    };
    // Images are asked for only when the owner is a combo box that has both images and an index
    // handler.
    if (TvokComboBox* combo = FOwnerCombo; combo && !combo->Images.isEmpty() && combo->OnGetItemImageIndex)
        FTree->OnGetImage = [combo](const TVirtualNode& node, int column) -> QIcon {
            const TPopupNodeRec* rec = Rec(&node);
            if (column != 0 || !rec)
                return {};
            // The index stays -1 when the handler sets none.
            int image = -1;
            combo->OnGetItemImageIndex(combo, rec->Index, image);
            return combo->Images.value(image);
        };
    // The height found here is only a start: the first show runs AdjustHeight again, with the
    // owner's font.
    SetItemHeight(owner->ItemHeight());
    FTree->installEventFilter(this);
    connect(FTree, &QAbstractItemView::clicked, this, [this] { AcceptFocusedNode(); });
    FSizeGrip->raise();

    // A DropDownWidth of 0 means the owner's own width.
    const int width = owner->DropDownWidth() != 0 ? owner->DropDownWidth() : owner->width();
    // The popup can never be narrower or shorter than the owner control.
    setMinimumWidth(owner->width());
    setMinimumHeight(owner->height());
    resize(width, owner->height());
}

TPopupNodeRec* TvokPopupForm::Rec(const TVirtualNode* node) {
    // Null for a null node and for a node whose data is not a TPopupNodeRec.
    return node ? dynamic_cast<TPopupNodeRec*>(node->Data.get()) : nullptr;
}

// Each row counts one pixel more than the owner's item height, e.g. 16 gives 17.
int TvokPopupForm::RowHeight() const { return FOwner->ItemHeight() + 1; }

void TvokPopupForm::SetAutoResize(bool on) {
    QHeaderView* header = FTree->header();
    // With stretching of the last section turned off, only the column at FAutoSizeIndex can
    // stretch; when on is false or the index is -1, every column keeps its set width.
    header->setStretchLastSection(false);
    for (int i = 0; i < header->count(); ++i)
        header->setSectionResizeMode(i, on && i == FAutoSizeIndex ? QHeaderView::Stretch : QHeaderView::Interactive);
}

// Queued, so the focus moves only after the current event has been handled.
void TvokPopupForm::DoFocus() { QMetaObject::invokeMethod(this, &TvokPopupForm::FocusTree, Qt::QueuedConnection); }

void TvokPopupForm::FocusTree() {
    if (!isVisible())
        return;
    // On the first focus only, the first visible row is focused when none is focused yet.
    if (FIsFirstFocus) {
        FIsFirstFocus = false;
        if (!FTree->FocusedNode())
            FTree->SetFocusedNode(FTree->GetFirstVisible());
    }
    treeFocused_ = true;
    if (!FTree->hasFocus())
        FTree->setFocus(Qt::OtherFocusReason);
    update();
}

void TvokPopupForm::FocusOwner() {
    treeFocused_ = false;
    FOwner->setCursorPosition(0);
    FOwner->deselect();
}

void TvokPopupForm::SetItemHeight(int AItemHeight) {
    FTree->SetDefaultNodeHeight(AItemHeight);
    AdjustHeight();
}

void TvokPopupForm::SetWidthHeight(int AWidth, int AHeight) {
    resize(AWidth, AHeight);
    FSizeGrip->UpdatePosition();
    FSizeGrip->raise();
}

QRect TvokPopupForm::Placement(const QRect& owner, int width, int height, int minimum, const QRect& workArea) {
    const int ownerBottom = owner.y() + owner.height();
    const int waBottom = workArea.y() + workArea.height();
    int h = height;
    if (ownerBottom + h > waBottom)
        h = waBottom - ownerBottom - owner.height();
    if (h >= minimum)
        return QRect(owner.x(), ownerBottom, width, h);
    const int above = owner.y() - workArea.y();
    // With the owner at y 760 instead, h is 0, below 17, and the 760 pixels above win: the popup
    // goes up, min(300, 760) = 300 high.
    if (above > std::max(h, minimum)) {
        const int up = std::min(height, above);
        return QRect(owner.x(), owner.y() - up, width, up);
    }
    return QRect(owner.x(), ownerBottom, width, minimum);
}

void TvokPopupForm::PlaceAtOwner(int height) {
    const QRect ownerRect(FOwner->mapToGlobal(QPoint(0, 0)), FOwner->size());
    QScreen* screen = FOwner->screen();
    const QRect place = Placement(ownerRect, width(), height, RowHeight(), screen->availableGeometry());
    // The minimum is lowered first, or a place shorter than the current minimum would be clamped
    // by resize.
    setMinimumHeight(std::min(minimumHeight(), place.height()));
    move(place.topLeft());
    SetWidthHeight(place.width(), place.height());
    // After placing, the placed height becomes the minimum, so a drag with the size grip can make
    // the popup taller but not shorter.
    setMinimumHeight(place.height());
}

void TvokPopupForm::AdjustHeight() {
    // An ItemHeight or DropDownCount of -1 leaves the size as it is.
    if (FOwner->ItemHeight() == -1 || FOwner->DropDownCount() == -1)
        return;
    const int rows = std::min(FOwner->DropDownCount(), static_cast<int>(FTree->VisibleNodes().size()));
    // A header that a column description shows takes room above the rows.
    const int header = FTree->isHeaderHidden() ? 0 : FTree->header()->sizeHint().height();
    // E.g. a DropDownCount of 8 with 20 visible rows and an ItemHeight of 16 gives 8 * 17 + 3 =
    // 139, plus the bottom panel's height; with no visible rows the 3 is raised to one row height.
    int h = rows * RowHeight() + header + (FBottomPnl ? FBottomPnl->height() : 0) + 3;
    h = std::max(h, RowHeight());
    PlaceAtOwner(h);
}

void TvokPopupForm::AddButtonsFromPopupMenu(QMenu* APopupMenu) {
    // A ButtonWidth of 0 makes square buttons three pixels less than the owner's height.
    const int s = FOwner->ButtonWidth() != 0 ? FOwner->ButtonWidth() : FOwner->height() - 3;
    FBottomPnl = new QWidget(this);
    FBottomPnl->setFixedHeight(s + 3);
    auto* row = new QHBoxLayout(FBottomPnl);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(4);
    for (QAction* action : APopupMenu->actions()) {
        auto* button = new QToolButton(FBottomPnl);
        button->setFixedSize(s, s);
        // The button shares the menu's action, so pressing it triggers that action.
        button->setDefaultAction(action);
        button->setToolTip(action->text());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        row->addWidget(button);
    }
    row->addStretch();
    // The panel goes below the tree; AdjustHeight counts its height.
    static_cast<QVBoxLayout*>(layout())->addWidget(FBottomPnl);
    FSizeGrip->raise();
}

void TvokPopupForm::AcceptFocusedNode() {
    const TPopupNodeRec* rec = Rec(FTree->FocusedNode());
    // A read-only owner takes no choice; nothing happens without a focused record.
    if (FOwner->isReadOnly() || !rec)
        return;
    FOwner->AcceptRow(*rec);
}

void TvokPopupForm::showEvent(QShowEvent* event) {
    // Cleared on every show, because a press on the owner may have set it while the popup was last
    // open.
    setAttribute(Qt::WA_NoMouseReplay, false);
    if (FIsFirstShow) {
        FIsFirstShow = false;
        FTree->setFont(FOwner->font());
        AdjustHeight();
    }
    QWidget::showEvent(event);
}

void TvokPopupForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The next opening starts with the keys going to the owner again.
    treeFocused_ = false;
    FOwner->CloseUp();
}

void TvokPopupForm::closeEvent(QCloseEvent* event) {
    // While the owner's FIsSetFocus is set, closing is refused and the popup stays open.
    if (FOwner->FIsSetFocus)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TvokPopupForm::mousePressEvent(QMouseEvent* event) {
    // A press outside closes the popup; on the owner itself it must not reach
    // the owner too, or the list would open again at once.
    const QRect ownerRect(FOwner->mapToGlobal(QPoint(0, 0)), FOwner->size());
    if (ownerRect.contains(event->globalPosition().toPoint()))
        setAttribute(Qt::WA_NoMouseReplay);
    QWidget::mousePressEvent(event);
}

void TvokPopupForm::keyPressEvent(QKeyEvent* event) {
    // Forwarded at once and synchronously, so the owner's text changes as the user types.
    if (!treeFocused_)
        QCoreApplication::sendEvent(FOwner, event);
    else if (!TreeKey(event))
        QWidget::keyPressEvent(event);
}

void TvokPopupForm::keyReleaseEvent(QKeyEvent* event) {
    if (!treeFocused_)
        QCoreApplication::sendEvent(FOwner, event);
    else
        QWidget::keyReleaseEvent(event);
}

bool TvokPopupForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FTree && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // While the tree is not focused, its keys go to the owner and never reach the tree.
        if (!treeFocused_) {
            QCoreApplication::sendEvent(FOwner, key);
            return true;
        }
        // Only key presses in TreeKey's list are consumed; releases and other keys reach the tree.
        if (event->type() == QEvent::KeyPress)
            return TreeKey(key);
    }
    return QWidget::eventFilter(watched, event);
}

bool TvokPopupForm::TreeKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Editing keys give the keys back to the owner instead of acting on the tree.
        FocusOwner();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AcceptFocusedNode();
        return true;
    case Qt::Key_Escape:
        // Hiding runs hideEvent, which tells the owner CloseUp.
        hide();
        return true;
    default:
        return false;
    }
}
