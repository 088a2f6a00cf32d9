// The service tree: one root node per item of the list, eight columns of the
// item's values.
#include "converter/ui/TFormFirebird.h"

#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TVirtualTreeFixedColumn.h"
#include "framework/controls/TVirtualTreeLinesStyle.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_Service.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <algorithm>
#include <exception>

namespace {

// A node's one reference to its item; the list owns the item.
struct TFirebirdNodeData : TVirtualNodeData {
    explicit TFirebirdNodeData(TFirebirdItem* item) : Item(item) {}
    TFirebirdItem* Item;
};

constexpr int kColumnCount = 8;
// The rows' design height; the tree scales it by the skin when loaded.
constexpr int kNodeHeight = 24;
constexpr int kHeaderHeight = 45;
constexpr int kSearchTimeout = 1500;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The selected row tells whether the list has the keyboard: the skin's
// highlight while it has, grey while it has not. A focus frame alone would
// not do: the first column's cell lies under the fixed column, which never
// holds the focus itself. The fixed column is told too: under a style sheet
// a widget's palette does not pass to its children.
class SelectionShowsFocus : public QObject {
public:
    static constexpr const char* kName = "SelectionShowsFocus";

    explicit SelectionShowsFocus(QWidget* list) : QObject(list), list_(list) {
        setObjectName(QString::fromLatin1(kName));
        list->installEventFilter(this);
        Follow();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            Follow();
        return false;
    }

private:
    void Follow() {
        const bool focused = list_->hasFocus();
        const QPalette skin = QApplication::palette(list_);
        QPalette p = list_->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Highlight, focused ? skin.color(group, QPalette::Highlight) : kUnfocused);
            p.setColor(group, QPalette::HighlightedText,
                       focused ? skin.color(group, QPalette::HighlightedText) : QColor(Qt::black));
        }
        list_->setPalette(p);
        for (QAbstractItemView* view : list_->findChildren<QAbstractItemView*>())
            view->setPalette(p);
    }

    static inline const QColor kUnfocused{0xcc, 0xd4, 0xde};
    QWidget* list_;
};

} // namespace

QString TFormFirebird::FBNumText(const TFirebirdItem& item) {
    try {
        return QString::number(item.FBNum());
    } catch (const std::exception& e) {
        WriteLog("Warning: TFormFirebird.FBNum: " + item.ServiceName + ": " + e.what());
        return {};
    }
}

TFirebirdItem* TFormFirebird::GetDataByNode(const TVirtualNode* pfNode) const {
    if (pfNode == nullptr || pfNode->Parent == nullptr)
        return nullptr;
    const auto* data = dynamic_cast<const TFirebirdNodeData*>(pfNode->Data.get());
    return data ? data->Item : nullptr;
}

TVirtualTreeColumnFooter* TFormFirebird::VSTHeader(int ifIndex, const QString& cfCaption, const QString& cfHint,
                                                   Qt::Alignment rfAlignment, int ifWidth, int ifMinWidth,
                                                   int ifMaxWidth) {
    TVirtualTreeColumnsFooter& columns = VST->Header().Columns();
    while (columns.Count() <= ifIndex)
        columns.Add();
    TVirtualTreeColumnFooter* column = columns.Items(ifIndex);
    column->SetText(cfCaption);
    column->SetAlignment(rfAlignment | Qt::AlignVCenter);
    // The header view keeps one range for all columns.
    VST->header()->setMinimumSectionSize(ifMinWidth);
    VST->header()->setMaximumSectionSize(ifMaxWidth);
    column->SetWidth(std::clamp(ifWidth, ifMinWidth, ifMaxWidth));
    VST->header()->setSectionResizeMode(ifIndex, QHeaderView::Interactive);
    // The window's columns have no hints; a hint is shown for the whole tree.
    if (!cfHint.isEmpty())
        VST->setToolTip(cfHint);
    return column;
}

QString TFormFirebird::VSTGetText(const TVirtualNode& node, int column) const {
    const TFirebirdItem* item = GetDataByNode(&node);
    if (item == nullptr)
        return {};
    switch (column) {
    case 0:
        return OneLineQ(item->DisplayName);
    case 1:
        return Q(T_Service::ServiceStateToStr(item->ServiceState));
    case 2:
        return Q(T_Service::ServiceStartTypeToStr(item->ServiceStartType));
    case 3:
        return FBNumText(*item);
    case 4:
        return OneLineQ(item->FirebirdVer);
    case 5:
        return OneLineQ(item->FirebirdPort);
    case 6:
        return OneLineQ(item->FirebirdDir);
    case 7:
        return OneLineQ(item->MsgError);
    default:
        return {};
    }
}

void TFormFirebird::SetupTree() {
    VST->Clear();
    VST->Header().Columns().Clear();
    VST->Header().SetShowFooter(false);
    VST->Header().SetFooterHeight(0);
    VST->Header().SetVisible(true);
    VST->header()->setMinimumHeight(kHeaderHeight);
    VST->header()->setSectionsClickable(true);
    VST->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lines and buttons for nodes below the roots; the roots themselves
    // carry none, as in a tree without a root line.
    if (dynamic_cast<TVirtualTreeLinesStyle*>(VST->style()) == nullptr) {
        auto* lines = new TVirtualTreeLinesStyle;
        lines->setParent(VST);
        VST->setStyle(lines);
    }
    VST->setRootIsDecorated(false);
    VST->setItemsExpandable(true);
    VST->setAlternatingRowColors(false);
    // A click on a column's header sorts by it and shows the glyph; until
    // then the rows keep the list's order and no glyph shows.
    VST->setSortingEnabled(false);
    VST->header()->setSortIndicator(-1, Qt::AscendingOrder);
    VST->setSortingEnabled(true);
    // The last column takes what the window gives beyond the columns' widths.
    VST->header()->setStretchLastSection(true);
    VST->SetDefaultNodeHeight(kNodeHeight);
    VST->Loaded();
    VST->SetIncrementalSearchTimeout(kSearchTimeout);
    VST->OnGetText = [this](const TVirtualNode& node, int column) { return VSTGetText(node, column); };

    struct Column {
        const char* caption;
        int width;
    };
    static const Column kColumns[kColumnCount] = {
        {"Наименование службы", 250}, {"Статус службы", 120},  {"Тип запуска", 120},
        {"Номер Firebird", 120},      {"Версия Firebird", 120}, {"Порт Firebird", 120},
        {"Папка с файлами Firebird", 300}, {"Сообщение об ошибке", 200}};
    for (int i = 0; i < kColumnCount; ++i)
        VSTHeader(i, QString::fromUtf8(kColumns[i].caption), QString(), Qt::AlignLeft, kColumns[i].width, 0, 500);

    connect(VST->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFormFirebird::VSTFocusChanged,
            Qt::UniqueConnection);
    // The service's name stays in sight while the tree scrolls sideways.
    if (VST->findChild<TVirtualTreeFixedColumn*>() == nullptr)
        new TVirtualTreeFixedColumn(VST);
    if (VST->findChild<QObject*>(QString::fromLatin1(SelectionShowsFocus::kName), Qt::FindDirectChildrenOnly) ==
        nullptr)
        new SelectionShowsFocus(VST);
}

void TFormFirebird::FillTree() {
    VST->BeginUpdate();
    VST->Clear();
    TVirtualNode* focus = nullptr;
    for (const auto& item : List().Items) {
        TVirtualNode* node = VST->AddChild(nullptr);
        node->Data = std::make_unique<TFirebirdNodeData>(item.get());
        if (focus == nullptr && item->ServiceName == cServiceName)
            focus = node;
    }
    VST->Resort();
    VST->EndUpdate();
    if (focus == nullptr)
        focus = VST->GetFirstVisible();
    if (focus != nullptr) {
        VST->SetFocusedNode(focus);
        VST->ScrollIntoView(focus);
    } else {
        ClearCard();
    }
}

void TFormFirebird::EmptyTree() { VST->Clear(); }
