// The document tree: one top-level node per document of the window's list,
// its caption drawn as HTML (a caption that needs more height than a row
// gets it), the default document focused, and a click or a selection
// showing the node's document.
#include "framework/dialogs/TFormHelp.h"

#include "framework/controls/TVirtualSearchStringTree.h"

#include <QAbstractTextDocumentLayout>
#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The rows' design height; the tree scales it by the skin when loaded.
constexpr int kNodeHeight = 23;
constexpr int kHeaderHeight = 25;
constexpr int kSearchTimeout = 1500;
constexpr int kColumnMaxWidth = 500;
// The caption is laid out this much narrower than its column.
constexpr int kCaptionInset = 12;

// A node's one reference to its document (the window's list owns it), and
// the height its caption needs.
struct THelpNodeData : TVirtualNodeData {
    THelpNodeData(T_ItemHelp* item, int height) : Item(item), Height(height) {}
    T_ItemHelp* Item;
    int Height;
};

// The renderer of the captions: the HTML laid out in the font for a width.
std::unique_ptr<QTextDocument> RenderCaption(const QString& html, const QFont& font, int width) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    doc->setDocumentMargin(2);
    doc->setHtml(html);
    doc->setTextWidth(std::max(1, width));
    return doc;
}

// Draws a node's caption as HTML within its cell, in the selection's colours
// when it is selected.
class THelpCaptionDelegate : public QStyledItemDelegate {
public:
    THelpCaptionDelegate(TFormHelp* form, TVirtualSearchStringTree* tree)
        : QStyledItemDelegate(tree), form_(form), tree_(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const T_ItemHelp* item = form_->GetDataByNode(TVirtualStringTreeModel::NodeOf(index));
        if (index.column() < 0 || item == nullptr) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString text = index.column() == 0 ? QString::fromStdString(item->cCaption) : QString();
        const QRect cell = option.rect;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group = tree_->hasFocus() ? QPalette::Active : QPalette::Inactive;
        painter->save();
        painter->setClipRect(cell);
        painter->fillRect(cell, selected ? option.palette.color(group, QPalette::Highlight)
                                         : option.palette.color(QPalette::Base));
        // Laid out as wide as when the row's height was measured.
        const auto doc = RenderCaption(text, form_->font(), cell.width() - kCaptionInset);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = option.palette;
        context.palette.setColor(QPalette::Text, selected ? option.palette.color(group, QPalette::HighlightedText)
                                                          : option.palette.color(QPalette::Text));
        painter->translate(cell.topLeft());
        doc->documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TVirtualNode* node = TVirtualStringTreeModel::NodeOf(index);
        const auto* data = node != nullptr ? dynamic_cast<const THelpNodeData*>(node->Data.get()) : nullptr;
        if (data == nullptr)
            return QStyledItemDelegate::sizeHint(option, index);
        return {option.rect.width(), data->Height};
    }

private:
    TFormHelp* form_;
    TVirtualSearchStringTree* tree_;
};

} // namespace

T_ItemHelp* TFormHelp::GetDataByNode(const TVirtualNode* Node) const {
    if (Node == nullptr || Node->Parent == nullptr)
        return nullptr;
    const auto* data = dynamic_cast<const THelpNodeData*>(Node->Data.get());
    return data != nullptr ? data->Item : nullptr;
}

void TFormHelp::SetupTree() {
    VST->Clear();
    VST->Header().Columns().Clear();
    VST->Header().SetShowFooter(false);
    VST->Header().SetVisible(true);
    VST->header()->setFixedHeight(kHeaderHeight);
    VST->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    VST->setRootIsDecorated(false);
    VST->setUniformRowHeights(false);
    VST->SetDefaultNodeHeight(kNodeHeight);
    VST->Loaded();
    VST->SetIncrementalSearchTimeout(kSearchTimeout);
    VST->setItemDelegate(new THelpCaptionDelegate(this, VST));
    // The search goes over the captions' text, without their markup.
    VST->OnGetText = [this](const TVirtualNode& node, int column) {
        const T_ItemHelp* item = GetDataByNode(&node);
        if (item == nullptr || column != 0)
            return QString();
        return QTextDocumentFragment::fromHtml(QString::fromStdString(item->cCaption)).toPlainText();
    };

    // VSTHeader: the one column.
    TVirtualTreeColumnFooter* column = VST->Header().Columns().Add();
    column->SetText(QStringLiteral("Наименование документа"));
    column->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    VST->header()->setMinimumSectionSize(0);
    VST->header()->setMaximumSectionSize(kColumnMaxWidth);
    VST->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    VST->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(VST, &QAbstractItemView::clicked, this, &TFormHelp::VSTClick);
    connect(VST, &QAbstractItemView::doubleClicked, this, &TFormHelp::VSTDblClick);
    connect(VST->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0)
                        VSTAddToSelection(TVirtualStringTreeModel::NodeOf(index));
            });
}

void TFormHelp::ActInitTreeByHelpExecute() {
    // Filling the tree chooses a node; the document is shown by the caller.
    const QSignalBlocker quiet(VST->selectionModel());
    VST->BeginUpdate();
    VST->Clear();
    TVirtualNode* chosen = nullptr;
    // The column fills the tree, shown or not yet.
    const int width = kTreeWidth - kCaptionInset;
    for (int i = 0; rHelp && i < rHelp->GetCount(); ++i) {
        T_ItemHelp* item = rHelp->GetItem(i);
        TVirtualNode* node = VST->AddChild(nullptr);
        const auto doc = RenderCaption(QString::fromStdString(item->cCaption), font(), width);
        const int height = std::max(VST->DefaultNodeHeight(), static_cast<int>(std::ceil(doc->size().height())));
        node->Data = std::make_unique<THelpNodeData>(item, height);
        // The last default document wins.
        if (item->lDefault)
            chosen = node;
    }
    if (chosen == nullptr)
        chosen = VST->GetFirstVisible();
    VST->SetFocusedNode(chosen);
    VST->EndUpdate();
    VST->doItemsLayout();
}

void TFormHelp::VSTClick() { OpenHelpItem(GetDataByNode(VST->FocusedNode())); }

void TFormHelp::VSTDblClick() { OpenHelpItem(GetDataByNode(VST->FocusedNode())); }

void TFormHelp::VSTAddToSelection(TVirtualNode* Node) { OpenHelpItem(GetDataByNode(Node)); }
