#include "framework/controls/TvokPopupForm.h"

#include "framework/controls/TvokComboBox.h"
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

TvokPopupForm::TvokPopupForm(TvokComboBox* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), FOwnerCombo(owner), FTree(new TVirtualSearchStringTree(this)) {
    OwnerFocused = owner->hasFocus();
    FSizeGrip = new TvokSizeGrip(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTree);

    FTree->setHeaderHidden(true);
    FTree->setRootIsDecorated(false);
    FTree->setFrameShape(QFrame::NoFrame);
    FTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTree->header()->setStretchLastSection(true);
    FTree->OnGetText = [](const TVirtualNode& node, int column) -> QString {
        const TPopupNodeRec* rec = Rec(&node);
        if (!rec)
            return {};
        if (column == 0)
            return rec->Text;
        return rec->Values ? vok::ToQ(rec->Values->GetValue(column - 1).toString()) : QString();
    };
    if (!owner->Images.isEmpty() && owner->OnGetItemImageIndex)
        FTree->OnGetImage = [owner](const TVirtualNode& node, int column) -> QIcon {
            const TPopupNodeRec* rec = Rec(&node);
            if (column != 0 || !rec)
                return {};
            int image = -1;
            owner->OnGetItemImageIndex(owner, rec->Index, image);
            return owner->Images.value(image);
        };
    SetItemHeight(owner->ItemHeight());
    FTree->installEventFilter(this);
    connect(FTree, &QAbstractItemView::clicked, this, [this] { AcceptFocusedNode(); });
    FSizeGrip->raise();

    const int width = owner->DropDownWidth() != 0 ? owner->DropDownWidth() : owner->width();
    setMinimumWidth(owner->width());
    setMinimumHeight(owner->height());
    resize(width, owner->height());
}

TPopupNodeRec* TvokPopupForm::Rec(const TVirtualNode* node) {
    return node ? dynamic_cast<TPopupNodeRec*>(node->Data.get()) : nullptr;
}

int TvokPopupForm::RowHeight() const { return FOwnerCombo->ItemHeight() + 1; }

void TvokPopupForm::DoFocus() { QMetaObject::invokeMethod(this, &TvokPopupForm::FocusTree, Qt::QueuedConnection); }

void TvokPopupForm::FocusTree() {
    if (!isVisible())
        return;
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
    FOwnerCombo->setCursorPosition(0);
    FOwnerCombo->deselect();
}

bool TvokPopupForm::SearchByText(const QString& SrchStr, bool ExactSrchStr, bool DontAddText) {
    QString T = SrchStr;
    if (T.isEmpty() && !ExactSrchStr) {
        const QString text = FOwnerCombo->text();
        const int selStart = FOwnerCombo->selectionStart();
        const bool selToEnd = FOwnerCombo->hasSelectedText() && selStart + FOwnerCombo->selectedText().size() == text.size();
        T = selToEnd ? text.left(selStart) : text;
    }
    bool result = false;
    FTree->SetSearchText(T);
    const auto nodes = FTree->AllNodes();
    if (!T.isEmpty() || !FilterField.isEmpty()) {
        FTree->BeginUpdate();
        for (TVirtualNode* n : nodes) {
            FTree->SetVisible(n, true);
            n->Mark = 0;
        }
        for (TVirtualNode* n : nodes)
            FTree->SetVisible(n, false);
        const QString upper = T.toUpper();
        for (TVirtualNode* n : nodes) {
            const TPopupNodeRec* rec = Rec(n);
            if (rec) {
                const bool match = T.isEmpty() || rec->Text.toUpper().startsWith(upper);
                if (match || DontHideBySearch) {
                    FTree->SetVisible(n, true);
                    if (match)
                        n->Mark = 1;
                    for (TVirtualNode* p = n->Parent; p && p->Parent; p = p->Parent) {
                        FTree->SetVisible(p, true);
                        if (p->Mark == 0)
                            p->Mark = 2;
                    }
                    continue;
                }
            }
            if (n->Mark == 0)
                FTree->SetVisible(n, false);
        }
        for (TVirtualNode* n : nodes)
            for (TVirtualNode* p = n->Parent; p && p->Parent; p = p->Parent)
                if (p->Mark == 1)
                    FTree->SetVisible(n, true);
        FTree->FullExpand();
        AdjustHeight();
        FTree->EndUpdate();
        if (!T.isEmpty() && !DontAddText) {
            // The first matching row, also when non-matching rows stay shown.
            TVirtualNode* first = nullptr;
            for (TVirtualNode* n : FTree->VisibleNodes())
                if (n->Mark == 1) {
                    first = n;
                    break;
                }
            if (first) {
                FTree->SetFocusedNode(first);
                FTree->ScrollIntoView(first);
                if (const TPopupNodeRec* rec = Rec(first)) {
                    result = true;
                    FOwnerCombo->AutoCompleteText(rec->Text);
                }
            }
        }
    } else {
        FTree->BeginUpdate();
        for (TVirtualNode* n : nodes) {
            FTree->SetVisible(n, true);
            n->Mark = 0;
        }
        FTree->FullExpand();
        AdjustHeight();
        FTree->EndUpdate();
        const bool hadFocus = FTree->FocusedNode() != nullptr;
        FTree->SetFocusedNode(nullptr);
        if (!hadFocus)
            hide();
    }
    FTree->viewport()->update();
    return result;
}

void TvokPopupForm::LocateByText(const QString& text) {
    if (text.isEmpty())
        return;
    FTree->BeginUpdate();
    for (TVirtualNode* n : FTree->AllNodes())
        if (const TPopupNodeRec* rec = Rec(n); rec && rec->Text == text) {
            FTree->SetFocusedNode(n);
            break;
        }
    FTree->EndUpdate();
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
    if (above > std::max(h, minimum)) {
        const int up = std::min(height, above);
        return QRect(owner.x(), owner.y() - up, width, up);
    }
    return QRect(owner.x(), ownerBottom, width, minimum);
}

void TvokPopupForm::PlaceAtOwner(int height) {
    TvokComboBox* owner = FOwnerCombo;
    const QRect ownerRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    QScreen* screen = owner->screen();
    const QRect place = Placement(ownerRect, width(), height, RowHeight(), screen->availableGeometry());
    setMinimumHeight(std::min(minimumHeight(), place.height()));
    move(place.topLeft());
    SetWidthHeight(place.width(), place.height());
    setMinimumHeight(place.height());
}

void TvokPopupForm::AdjustHeight() {
    TvokComboBox* owner = FOwnerCombo;
    if (owner->ItemHeight() == -1 || owner->DropDownCount() == -1)
        return;
    const int rows = std::min(owner->DropDownCount(), static_cast<int>(FTree->VisibleNodes().size()));
    int h = rows * RowHeight() + (FBottomPnl ? FBottomPnl->height() : 0) + 3;
    h = std::max(h, RowHeight());
    PlaceAtOwner(h);
}

void TvokPopupForm::AddButtonsFromPopupMenu(QMenu* APopupMenu) {
    TvokComboBox* owner = FOwnerCombo;
    const int s = owner->ButtonWidth() != 0 ? owner->ButtonWidth() : owner->height() - 3;
    FBottomPnl = new QWidget(this);
    FBottomPnl->setFixedHeight(s + 3);
    auto* row = new QHBoxLayout(FBottomPnl);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(4);
    for (QAction* action : APopupMenu->actions()) {
        auto* button = new QToolButton(FBottomPnl);
        button->setFixedSize(s, s);
        button->setDefaultAction(action);
        button->setToolTip(action->text());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        row->addWidget(button);
    }
    row->addStretch();
    static_cast<QVBoxLayout*>(layout())->addWidget(FBottomPnl);
    FSizeGrip->raise();
}

void TvokPopupForm::AcceptFocusedNode() {
    TvokComboBox* owner = FOwnerCombo;
    const TPopupNodeRec* rec = Rec(FTree->FocusedNode());
    if (owner->isReadOnly() || !rec)
        return;
    owner->setText(rec->Text);
    if (owner->Style() == csDropDownList) {
        owner->setCursorPosition(0);
        owner->deselect();
    }
    if (owner->DroppedDown())
        owner->CloseUp();
}

void TvokPopupForm::showEvent(QShowEvent* event) {
    setAttribute(Qt::WA_NoMouseReplay, false);
    if (FIsFirstShow) {
        FIsFirstShow = false;
        FTree->setFont(FOwnerCombo->font());
        AdjustHeight();
    }
    QWidget::showEvent(event);
}

void TvokPopupForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    treeFocused_ = false;
    FOwnerCombo->CloseUp();
}

void TvokPopupForm::closeEvent(QCloseEvent* event) {
    if (FOwnerCombo->FIsSetFocus)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TvokPopupForm::mousePressEvent(QMouseEvent* event) {
    // A press outside closes the popup; on the combo box itself it must not
    // reach the combo box too, or the list would open again at once.
    const QRect ownerRect(FOwnerCombo->mapToGlobal(QPoint(0, 0)), FOwnerCombo->size());
    if (ownerRect.contains(event->globalPosition().toPoint()))
        setAttribute(Qt::WA_NoMouseReplay);
    QWidget::mousePressEvent(event);
}

void TvokPopupForm::keyPressEvent(QKeyEvent* event) {
    if (!treeFocused_)
        QCoreApplication::sendEvent(FOwnerCombo, event);
    else if (!TreeKey(event))
        QWidget::keyPressEvent(event);
}

void TvokPopupForm::keyReleaseEvent(QKeyEvent* event) {
    if (!treeFocused_)
        QCoreApplication::sendEvent(FOwnerCombo, event);
    else
        QWidget::keyReleaseEvent(event);
}

bool TvokPopupForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FTree && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!treeFocused_) {
            QCoreApplication::sendEvent(FOwnerCombo, key);
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            return TreeKey(key);
    }
    return QWidget::eventFilter(watched, event);
}

bool TvokPopupForm::TreeKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        FocusOwner();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AcceptFocusedNode();
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}
