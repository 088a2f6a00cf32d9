#include "framework/controls/TvokComboBox.h"

#include "framework/controls/TvokPopupForm.h"
#include "framework/controls/VokValue.h"

#include <QAction>
#include <QKeyEvent>
#include <QToolButton>

namespace {

QString AsciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

// A shift state of the platform: Shift, Ctrl or Alt held.
bool ShiftHeld(const QKeyEvent* event) {
    return (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
}

} // namespace

TvokComboBox::TvokComboBox(QWidget* parent) : QLineEdit(parent), FButton(new QToolButton(this)) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    FButton->setArrowType(Qt::DownArrow);
    FButton->setAutoRaise(true);
    connect(FButton, &QToolButton::clicked, this, &TvokComboBox::DropDownButtonClick);
    connect(this, &QLineEdit::textChanged, this, &TvokComboBox::TextChanged);
    // Built in code, the control is complete at once: the value starts from the (empty) text.
    UpdateValueFromText();
}

TvokComboBox::~TvokComboBox() {
    TvokPopupForm* popup = FPopupForm;
    FPopupForm = nullptr;
    delete popup;
}

// ---- value and text ----

void TvokComboBox::ChangeValue(const text::Variant& v) {
    if (v.toString() == FVokVal.toString())
        return;
    FVokVal = v;
    if (!lvLockSynch)
        emit OnChangeValue();
}

void TvokComboBox::UpdateItemIndex(int index) {
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    if (OnGetImageIndex) {
        int image = -1;
        OnGetImageIndex(this, image);
        if (!FGlyph)
            FGlyph = addAction(QIcon(), QLineEdit::LeadingPosition);
        FGlyph->setIcon(Images.value(image));
    }
}

int TvokComboBox::IndexOfText(const QString& text) const {
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TvokComboBox::UpdateValueFromText() {
    const QString t = text();
    if (FItems.isEmpty()) {
        UpdateItemIndex(-1);
        if (FStyle == csDropDownList && !t.isEmpty()) {
            setText(QString()); // recalculates through the text change
            return;
        }
        ChangeValue(t.isEmpty() ? text::Variant::Null() : text::Variant(vok::FromQ(t)));
        lvLockSynch = false;
        return;
    }
    const int index = IndexOfText(t);
    UpdateItemIndex(index);
    if (FStyle == csDropDownList && index < 0 && !t.isEmpty()) {
        setText(QString());
        return;
    }
    if (t.isEmpty() && index < 0) {
        ChangeValue(text::Variant::Null());
        return;
    }
    if (FItems.size() == FKeyItems.size()) {
        if (index >= 0)
            ChangeValue(vok::FromQ(FKeyItems[index]));
    } else {
        ChangeValue(vok::FromQ(t));
    }
    lvLockSynch = false;
}

void TvokComboBox::TextChanged() {
    UpdateValueFromText();
    emit OnChange();
}

void TvokComboBox::SetVokVal(const text::Variant& AValue) {
    QString s = vok::ValueText(AValue);
    if (FItems.size() == FKeyItems.size())
        for (int i = 0; i < FKeyItems.size(); ++i)
            if (FKeyItems[i].compare(s, Qt::CaseInsensitive) == 0) {
                s = FItems[i];
                break;
            }
    if (s == text())
        return;
    ChangeValue(AValue);
    vok::WithLock(lvLockSynch, [&] { setText(s); });
}

void TvokComboBox::SetItemIndex(int index) {
    if (index == FItemIndex || index >= FItems.size())
        return;
    UpdateItemIndex(index);
    setText(index < 0 ? QString() : FItems[index]);
    UpdateValueFromText();
}

// ---- lists ----

void TvokComboBox::ListChanged() {
    if (FPopupForm)
        FPopupForm->Tree()->Clear();
}

void TvokComboBox::AddPair(const QString& AStr, const QString& AKeyStr) {
    FItems.append(AStr);
    FKeyItems.append(AKeyStr);
    ListChanged();
}

void TvokComboBox::AddItem(const QString& AStr) {
    FItems.append(AStr);
    ListChanged();
}

void TvokComboBox::ClearPair() { ListChanged(); }

void TvokComboBox::SetItems(const QStringList& items) {
    FItems = items;
    ListChanged();
}

void TvokComboBox::SetKeyItems(const QStringList& keys) {
    FKeyItems = keys;
    ListChanged();
}

void TvokComboBox::FillPopupTree() {
    if (!FPopupForm)
        return;
    TVirtualSearchStringTree* tree = FPopupForm->Tree();
    if (tree->RootNodeCount() == FItems.size())
        return;
    tree->BeginUpdate();
    tree->Clear();
    const bool keyed = FItems.size() == FKeyItems.size();
    for (int i = 0; i < FItems.size(); ++i) {
        TVirtualNode* node = tree->AddChild(nullptr);
        auto rec = std::make_unique<TPopupNodeRec>();
        rec->Text = FItems[i];
        rec->Index = i;
        if (keyed)
            rec->Key = vok::FromQ(FKeyItems[i]);
        node->Data = std::move(rec);
    }
    tree->EndUpdate();
    FPopupForm->AdjustHeight();
    if (!text().isEmpty())
        FPopupForm->LocateByText(text());
}

// ---- properties ----

void TvokComboBox::SetStyle(TComboBoxStyle style) {
    FStyle = style;
    if (style == csDropDownList)
        AutoSelect = false;
    setAcceptDrops(style != csDropDownList);
}

void TvokComboBox::SetDefaultText(const QString& text) {
    FDefaultText = text;
    setPlaceholderText(text);
}

void TvokComboBox::SetItemHeight(int height) {
    if (height <= 0)
        return;
    FItemHeight = height;
    if (FPopupForm)
        FPopupForm->SetItemHeight(height);
}

void TvokComboBox::SetDontHideBySearch(bool v) {
    FDontHideBySearch = v;
    if (FPopupForm)
        FPopupForm->DontHideBySearch = v;
}

void TvokComboBox::SetEndArrow(bool v) {
    if (v == FEndArrow)
        return;
    FEndArrow = v;
    FButton->setArrowType(v ? Qt::DownArrow : Qt::NoArrow);
    FButton->setText(v ? QString() : QStringLiteral("…"));
}

int TvokComboBox::ButtonWidth() const { return FButtonWidth; }

void TvokComboBox::SetButtonWidth(int width) {
    FButtonWidth = width;
    resizeEvent(nullptr);
}

void TvokComboBox::Loaded() {
    lvLockSynch = true;
    UpdateValueFromText();
    lvLockSynch = false;
    if (FButtonWidth == 0)
        SetButtonWidth(height() - 3);
    if (FItemHeight < height())
        SetItemHeight(height());
}

// ---- the list ----

void TvokComboBox::TakeFocus() {
    FIsSetFocus = true;
    setFocus(Qt::OtherFocusReason);
    FIsSetFocus = false;
}

void TvokComboBox::DropDown() {
    if (FStyle == csSimple) {
        if (FDroppedDown)
            CloseUp();
        return;
    }
    if (FDroppedDown)
        return;
    if (!FPopupForm) {
        FPopupForm = new TvokPopupForm(this);
        FPopupForm->DontHideBySearch = FDontHideBySearch;
    }
    FillPopupTree();
    FDroppedDown = true;
    FPopupForm->setLayoutDirection(layoutDirection());
    FPopupForm->setMinimumWidth(width());
    FPopupForm->resize(width(), FPopupForm->height());
    if (!hasFocus())
        TakeFocus();
    FPopupForm->AdjustHeight();
    FPopupForm->show();
    emit OnDropDown();
}

void TvokComboBox::CloseUp() {
    if (FClosing)
        return;
    FClosing = true;
    if (FPopupForm && FPopupForm->isVisible())
        FPopupForm->hide();
    FDroppedDown = false;
    FButton->setDown(false);
    FClosing = false;
    emit OnCloseUp(true);
}

void TvokComboBox::DropDownButtonClick() {
    FIsButtonClick = true;
    if (!hasFocus())
        TakeFocus();
    emit OnButtonClick();
    if (FDroppedDown)
        CloseUp();
    else
        DropDown();
    FIsButtonClick = false;
}

void TvokComboBox::AutoCompleteText(const QString& nodeText) {
    if (nodeText.isEmpty())
        return;
    const QString t = text();
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    if (selStart + selectedText().size() != t.size())
        return;
    if (AsciiLower(nodeText.left(t.size())) != AsciiLower(t))
        return;
    const QString rest = nodeText.mid(selStart);
    if (rest.isEmpty() || !AutoSelect)
        return;
    setText(t.left(selStart) + rest);
    setSelection(selStart, static_cast<int>(rest.size()));
}

// ---- keyboard and mouse ----

bool TvokComboBox::KeyDownList(QKeyEvent* event) {
    const int key = event->key();
    if (event->keyCombination() == FPopupKey || !ShiftHeld(event)) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) {
            if (!FDroppedDown)
                DropDown();
            if (FPopupForm && FDroppedDown)
                FPopupForm->DoFocus();
        }
    }
    event->accept();
    return true;
}

bool TvokComboBox::KeyDownEditable(QKeyEvent* event) {
    FHadSelSearch = hasSelectedText() && selectionStart() + selectedText().size() == text().size();
    FTextEntered = false;
    const int key = event->key();
    if (event->keyCombination() == FPopupKey) {
        DropDown();
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (FDroppedDown && FPopupForm)
            FPopupForm->AcceptFocusedNode();
        selectAll();
        return false;
    case Qt::Key_Escape:
        if (!FDroppedDown)
            return false;
        CloseUp();
        return true;
    case Qt::Key_Down:
        if (!FDroppedDown)
            DropDown();
        if (FPopupForm && FDroppedDown)
            FPopupForm->DoFocus();
        return true;
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier) {
            selectAll();
            return true;
        }
        return false;
    default:
        if (!FDroppedDown)
            DropDown();
        return false;
    }
}

void TvokComboBox::keyPressEvent(QKeyEvent* event) {
    if (IsModifierKey(event->key())) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (FStyle == csDropDownList) {
        KeyDownList(event);
        return;
    }
    if (KeyDownEditable(event))
        return;
    const QString typed = event->text();
    if (!typed.isEmpty()) {
        // What the platform delivers as a typed character: printable ones and the blank.
        const char16_t c = typed.front().unicode();
        FTextEntered = c >= u' ' && c != 0x7f;
    }
    QLineEdit::keyPressEvent(event);
}

void TvokComboBox::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (event->isAutoRepeat())
        return;
    if (FPopupForm && !ShiftHeld(event) && FStyle != csDropDownList) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            if (FHadSelSearch) {
                QString t = text();
                t.chop(1);
                setText(t);
                setCursorPosition(static_cast<int>(t.size()));
            }
            FPopupForm->SearchByText(QString(), false, FDontAddSelText);
            break;
        case Qt::Key_Delete:
            if (!FHadSelSearch)
                FPopupForm->SearchByText(QString(), false, FDontAddSelText);
            break;
        default:
            if (FTextEntered)
                FPopupForm->SearchByText(QString(), false, FDontAddSelText);
            break;
        }
    }
    FHadSelSearch = false;
}

void TvokComboBox::mousePressEvent(QMouseEvent* event) {
    FHaveFocusBeforeClick = hasFocus();
    if (FStyle != csDropDownList) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (!hasFocus())
        TakeFocus();
    DropDownButtonClick();
}

void TvokComboBox::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // A click on the edit opens the list.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !FDroppedDown &&
        FStyle != csDropDownList)
        DropDownButtonClick();
}

void TvokComboBox::focusInEvent(QFocusEvent* event) { QLineEdit::focusInEvent(event); }

void TvokComboBox::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason && FStyle != csDropDownList && !CanHaveCustomText &&
        !FVokVal.isNull() && FItems.size() == FKeyItems.size()) {
        // A typed text that matches no item gives way to the text of the value's item.
        const QString key = vok::ToQ(FVokVal.toString());
        for (int i = 0; i < FKeyItems.size(); ++i)
            if (FKeyItems[i].compare(key, Qt::CaseInsensitive) == 0) {
                if (text() != FItems[i])
                    setText(FItems[i]);
                break;
            }
    }
    QLineEdit::focusOutEvent(event);
}

void TvokComboBox::resizeEvent(QResizeEvent* event) {
    if (event)
        QLineEdit::resizeEvent(event);
    const int w = FButtonWidth != 0 ? FButtonWidth : std::max(16, height() - 3);
    FButton->setGeometry(width() - w - 1, 1, w, height() - 2);
    setTextMargins(0, 0, w, 0);
}

void TvokComboBox::contextMenuEvent(QContextMenuEvent* event) {
    if (FStyle == csDropDownList)
        return;
    QLineEdit::contextMenuEvent(event);
}
