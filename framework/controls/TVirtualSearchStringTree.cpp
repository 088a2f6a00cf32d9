/*
 * An incremental search over a string tree: typed keys add up in typed_ until a timer ends the
 * search. Each key searches the shown nodes, starting at the focused one, for the text in the
 * focused column. A hit stores its node in FSNode and its matched text in FSearchText, then
 * focuses and scrolls to it. The item delegate paints the normal cell, then overlays each
 * space-separated word of FSearchText at its first case-insensitive place in the cell, in
 * HighlightFont and the highlight colours. The timer and a model reset clear the hit, so FSNode
 * never outlives the model's nodes.
 */
#include "framework/controls/TVirtualSearchStringTree.h"

#include "framework/controls/FuncsScale.h"
#include "framework/controls/TFrame.h"

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QStyledItemDelegate>
#include <string_view>

// Default values of the unit settings; UnitStart writes the same values again.
int TVirtualSearchStringTree::DefaultSearchTimeout = 1500;
QColor TVirtualSearchStringTree::HighlightColor = QColor(166, 202, 240);
QColor TVirtualSearchStringTree::HighlightTextColor = Qt::black;

namespace {

class HighlightDelegate : public QStyledItemDelegate {
public:
    explicit HighlightDelegate(TVirtualSearchStringTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cell is painted normally first, and the highlight is drawn over it.
        QStyledItemDelegate::paint(painter, option, index);
        const TVirtualNode* node = TVirtualStringTreeModel::NodeOf(index);
        if (!node || tree_->SearchText().isEmpty() || !tree_->HighlightsCell(node, index.column()))
            return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString cell = opt.text;
        if (cell.isEmpty())
            return;
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect content = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const QFont font = tree_->HighlightFont(opt.font);
        const QFontMetrics fm(font, painter->device());
        const Qt::Alignment align = opt.displayAlignment;
        painter->save();
        painter->setFont(font);
        // The trailing space leaves an empty last piece, which the loop skips like doubled spaces.
        // Only each piece's first occurrence in the cell is marked.
        const QStringList pieces = (tree_->SearchText() + QLatin1Char(' ')).split(QLatin1Char(' '));
        for (QString piece : pieces) {
            piece = piece.trimmed();
            if (piece.isEmpty())
                continue;
            const int p = cell.indexOf(piece, 0, Qt::CaseInsensitive);
            if (p < 0)
                continue;
            const QString match = cell.mid(p, piece.size());
            int left;
            // The x position follows the cell's alignment. For example, left-aligned, with
            // content.left 10, a margin of 3 and a prefix 20 px wide, the highlight starts at 33;
            // right-aligned, it starts the width of the text from the match onward before the
            // right edge.
            if (align & Qt::AlignRight)
                left = content.right() + 1 - margin - fm.horizontalAdvance(cell.mid(p));
            else if (align & Qt::AlignHCenter)
                left = content.left() + (content.width() - fm.horizontalAdvance(cell)) / 2 +
                       fm.horizontalAdvance(cell.left(p));
            else
                left = content.left() + margin + fm.horizontalAdvance(cell.left(p));
            // The highlight is centred vertically in the text rectangle at the highlight font's
            // height.
            const int top = content.top() + (content.height() - fm.height()) / 2;
            const QRect r(left, top, fm.horizontalAdvance(match), fm.height());
            painter->fillRect(r, TVirtualSearchStringTree::HighlightColor);
            painter->setPen(TVirtualSearchStringTree::HighlightTextColor);
            painter->drawText(r, Qt::TextSingleLine | Qt::TextExpandTabs, match);
        }
        painter->restore();
    }

private:
    TVirtualSearchStringTree* tree_;
};

} // namespace

void TVirtualSearchStringTree::UnitStart() {
    DefaultSearchTimeout = 1500;
    HighlightColor = QColor(166, 202, 240);
    HighlightTextColor = Qt::black;
}

TVirtualSearchStringTree::TVirtualSearchStringTree(QWidget* parent) : TCustomVirtualStringTreeFooter(parent) {
    // The tree parents the delegate, so Qt deletes it with the tree.
    setItemDelegate(new HighlightDelegate(this));
    searchTimer_.setSingleShot(true);
    // The interval is read from the static at construction, so a later change to
    // DefaultSearchTimeout reaches only trees made after it.
    searchTimer_.setInterval(DefaultSearchTimeout);
    connect(&searchTimer_, &QTimer::timeout, this, &TVirtualSearchStringTree::SearchTimeout);
    // A reset frees the nodes, so the hit pointer is cleared before it could dangle.
    connect(&Model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { FSNode = nullptr; });
}

void TVirtualSearchStringTree::Loaded() { SetDefaultNodeHeight(ScaleByMainSkin(DefaultNodeHeight())); }

void TVirtualSearchStringTree::SetSearchText(const QString& text) {
    // The parent is inspected on the first write only, because FIsParentChecked stays set
    // afterwards.
    if (!FIsParentChecked)
        CheckParent();
    FSearchText = text;
    FAdvSearch = false;
    FSearchTexts.clear();
}

void TVirtualSearchStringTree::CheckParent() {
    // Set first, so a tree without a parent or with another parent type is not inspected again.
    FIsParentChecked = true;
    const QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    const std::string_view name = parent->metaObject()->className();
    // A frame is recognised by type, which includes subclasses. The two panels are recognised by
    // their exact meta class name, so subclasses of them do not count.
    if (qobject_cast<const TFrame*>(parent) != nullptr)
        FIsParentTFrame = true;
    else if (name == "TSpTBXPanel" || name == "TvokPanel")
        FIsParentTSpTBXPanel = true;
    else
        return;
    const QFont& font = parent->font();
    FParentFontName = font.family();
    // pointSize is -1 for a font set in pixels; QFontInfo then gives the resolved point size.
    FParentFontSize = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}

QFont TVirtualSearchStringTree::HighlightFont(const QFont& cellFont) const {
    // Only HTML cells change the font; plain cells keep theirs.
    if (!FIsHtmlSearch)
        return cellFont;
    QFont font = cellFont;
    if (FIsParentTFrame || FIsParentTSpTBXPanel) {
        font.setFamily(FParentFontName);
        font.setPointSize(FParentFontSize);
    }
    // One pixel taller than the cell's font: its height lowered by one where a
    // height counts negative (minus the character height in pixels).
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * logicalDpiY() / 72.0);
    font.setPixelSize(pixels + 1);
    return font;
}

bool TVirtualSearchStringTree::HighlightsCell(const TVirtualNode* node, int column) const {
    const bool focused = hasFocus();
    // When focused with a hit, only the hit node's focused column is marked. When focused with no
    // hit, every cell is marked. When unfocused, any cell is marked while a search text is set.
    if (focused)
        return FSNode ? FSNode == node && column == FocusedColumn() : true;
    return !FSearchText.isEmpty();
}

int TVirtualSearchStringTree::CompareNodeString(TVirtualNode* node, const QString& text, QString& matched) {
    if (OnIncrementalSearch)
        return OnIncrementalSearch(this, node, text);
    const QString cell = GetText(node, FocusedColumn());
    const int p = cell.indexOf(text, 0, Qt::CaseInsensitive);
    if (p < 0)
        return -1;
    // The match keeps the cell's case: "ELL" found in "Hello" yields "ell".
    matched = cell.mid(p, text.size());
    return 0;
}

void TVirtualSearchStringTree::keyboardSearch(const QString& search) {
    if (search.isEmpty())
        return;
    // A key pressed after the timer has fired starts a new text; each key restarts the timer.
    // Typing "a" then "b" within the time-out searches "ab".
    if (!searchTimer_.isActive())
        typed_.clear();
    typed_ += search;
    searchTimer_.start();

    // From the focused node on, over every shown node, wrapping round.
    const auto nodes = VisibleNodes();
    if (nodes.empty())
        return;
    // The search starts at the focused node itself, so a longer text can keep matching the node
    // already found.
    size_t start = 0;
    if (TVirtualNode* focused = FocusedNode())
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == focused)
                start = i;
    TVirtualNode* previous = FSNode;
    // The hit is cleared before the search, so a text that matches nowhere leaves no node and no
    // text highlighted.
    FSNode = nullptr;
    FSearchText.clear();
    for (size_t k = 0; k < nodes.size(); ++k) {
        TVirtualNode* node = nodes[(start + k) % nodes.size()];
        QString matched;
        if (CompareNodeString(node, typed_, matched) == 0) {
            FSNode = node;
            FSearchText = OnIncrementalSearch ? typed_ : matched;
            SetFocusedNode(node);
            ScrollIntoView(node);
            break;
        }
    }
    // Both the old and the new hit nodes are repainted, so the old highlight goes away.
    InvalidateNode(previous);
    InvalidateNode(FSNode);
}

void TVirtualSearchStringTree::SearchTimeout() {
    FSearchText.clear();
    // The old hit is invalidated before its pointer is dropped. The whole viewport is then
    // repainted, because a focused tree with no hit marks every cell.
    InvalidateNode(FSNode);
    FSNode = nullptr;
    typed_.clear();
    viewport()->update();
}
