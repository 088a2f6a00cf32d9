/*
 * Tests the searchable string tree as a shown widget. Typed keys move the focus to the first row
 * whose text contains them anywhere, in any case, and that match is painted in the highlight
 * colour, which the helpers count in grabbed viewport images. The fixture builds four rows in one
 * 300-pixel column and focuses the first, so each search starts from a known row. Other tests
 * build their own trees to check the HTML highlight font, scaling of node height by the main
 * form's skin, the footer strip, and how printing cuts columns into bands and rows into pages.
 */
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/ApplicationMainForm.h"
#include "framework/controls/FuncsScale.h"
#include "framework/controls/TFrame.h"
#include "framework/controls/TvokPanel.h"
#include "framework/controls/TvokSkinProvider.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs of pixel columns of a rectangle that show the highlight colour.
int HighlightRuns(const QImage& image, const QRect& r) {
    // Pixels must equal the highlight colour exactly, so blended edge pixels of the highlight are
    // not counted.
    const QRgb wanted = TVirtualSearchStringTree::HighlightColor.rgb();
    int runs = 0;
    bool inRun = false;
    // Both loops stop at the image edge, so a row rectangle reaching past the grabbed viewport
    // never reads out of range.
    for (int x = r.left(); x <= r.right() && x < image.width(); ++x) {
        bool hit = false;
        for (int y = r.top(); y <= r.bottom() && y < image.height() && !hit; ++y)
            hit = image.pixel(x, y) == wanted;
        // A run starts only where a hit column follows a miss; hits at columns 3 to 5 and at 9
        // give two runs.
        if (hit && !inRun)
            ++runs;
        inRun = hit;
    }
    return runs;
}

// Pixel columns of a rectangle that show the highlight colour.
int HighlightWidth(const QImage& image, const QRect& r) {
    const QRgb wanted = TVirtualSearchStringTree::HighlightColor.rgb();
    int width = 0;
    for (int x = r.left(); x <= r.right() && x < image.width(); ++x) {
        bool hit = false;
        for (int y = r.top(); y <= r.bottom() && y < image.height() && !hit; ++y)
            hit = image.pixel(x, y) == wanted;
        // Unlike HighlightRuns, gaps are ignored, so hits at columns 3 to 5 and at 9 give a width
        // of 4.
        width += hit ? 1 : 0;
    }
    return width;
}

QFont PixelFont(const char* family, int pixels) {
    QFont font{QString::fromLatin1(family)};
    // A pixel size does not depend on the screen's DPI, so widths measured with it can be compared
    // directly with grabbed pixels.
    font.setPixelSize(pixels);
    return font;
}

class SearchTree : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Header().Columns().Add()->SetText("Сервис");
        tree.Header().Columns().Items(0)->SetWidth(300);
        for (const char* name : {"Guardian", "Firebird Client", "Firebird Server", "Конвертор"})
            tree.AddChild()->Texts << QString::fromUtf8(name);
        // Row 2, "Firebird Server", is the only row containing "ver", so the search tests can name
        // their expected hit.
        server = tree.AllNodes()[2];
        tree.resize(360, 200);
        tree.show();
        tree.activateWindow();
        // Key clicks are sent to the tree, so the window must be active and the tree focused
        // before any test types.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
        tree.setFocus();
        // Starting on row 0 lets a failed search show that the focus stayed where it was.
        tree.SetFocusedNode(tree.AllNodes()[0]);
    }

    // The viewport is grabbed, not the whole tree, because visualRect gives rectangles in viewport
    // coordinates that then index the image directly.
    QImage Picture() { return tree.viewport()->grab().toImage(); }
    QRect RowRect(TVirtualNode* node) { return tree.visualRect(tree.Model().IndexOf(node)); }

    TVirtualSearchStringTree tree;
    TVirtualNode* server = nullptr;
};

} // namespace

TEST_F(SearchTree, TypingFindsASubstringAnywhereAndHighlightsIt) {
    EXPECT_EQ(tree.IncrementalSearchTimeout(), 1500);
    QTest::keyClicks(&tree, "VER");
    EXPECT_EQ(tree.FocusedNode(), server);
    EXPECT_EQ(tree.SearchNode(), server);
    // "VER" was typed, yet the stored text is "ver", taken from the matched cell.
    EXPECT_EQ(tree.SearchText(), "ver") << "the highlight shows the cell's own letters";
    EXPECT_EQ(HighlightRuns(Picture(), RowRect(server)), 1);
    EXPECT_EQ(HighlightRuns(Picture(), RowRect(tree.AllNodes()[1])), 0) << "only the hit row is highlighted";
}

TEST_F(SearchTree, TheHitClearsAfterTheTimeOut) {
    // The timeout is cut from the default 1500 ms to 100 ms so the wait below, up to 5000 ms,
    // surely sees it expire.
    tree.SetIncrementalSearchTimeout(100);
    QTest::keyClicks(&tree, "ver");
    ASSERT_EQ(tree.SearchNode(), server);
    QTRY_VERIFY_WITH_TIMEOUT(tree.SearchText().isEmpty(), 5000);
    EXPECT_EQ(tree.SearchNode(), nullptr);
    EXPECT_EQ(HighlightRuns(Picture(), RowRect(server)), 0);
    // A new search starts afresh: "к" alone finds the Cyrillic row.
    QTest::sendKeyEvent(QTest::Click, &tree, Qt::Key_unknown, QString::fromUtf8("к"), Qt::NoModifier);
    EXPECT_EQ(tree.FocusedNode(), tree.AllNodes()[3]);
}

TEST_F(SearchTree, NoMatchLeavesNothingHighlighted) {
    QTest::keyClicks(&tree, "zzz");
    EXPECT_EQ(tree.SearchNode(), nullptr);
    EXPECT_TRUE(tree.SearchText().isEmpty());
    // With no match, the focus stays on row 0 from SetUp.
    EXPECT_EQ(tree.FocusedNode(), tree.AllNodes()[0]);
}

TEST_F(SearchTree, SearchTextHighlightsEachWordInEveryRowWhileUnfocused) {
    tree.clearFocus();
    tree.SetFocusedNode(nullptr);
    // With no focus and no focused node, the words of the search text are highlighted in every
    // row: "Firebird Server" holds "Fire" and "Ser" (two runs), "Firebird Client" only "Fire"
    // (one), and "Guardian" neither.
    tree.SetSearchText("fire ser");
    tree.viewport()->update();
    const QImage picture = Picture();
    EXPECT_EQ(HighlightRuns(picture, RowRect(server)), 2);
    EXPECT_EQ(HighlightRuns(picture, RowRect(tree.AllNodes()[1])), 1);
    EXPECT_EQ(HighlightRuns(picture, RowRect(tree.AllNodes()[0])), 0);
}

// A tree in HTML mode highlights in the font of the frame or panel it sits
// in, one pixel taller; other parents give nothing, and a tree without HTML
// keeps its cells' font. Panel and frame: DejaVu Serif 15 pt (20 px at 96
// dpi); the tree itself: DejaVu Sans 11 px.
TEST(SearchTreeHtml, HighlightTakesTheFontOfAFrameOrPanelParent) {
    enum class Parent { Plain, Panel, Frame };
    struct Case {
        const char* what;
        Parent parent;
        bool html;
        const char* family;
        int pixels;
    };
    const Case cases[] = {
        {"not HTML: the cells' font", Parent::Panel, false, "DejaVu Sans", 11},
        {"HTML in a plain widget: the cells' font a pixel taller", Parent::Plain, true, "DejaVu Sans", 12},
        {"HTML in a panel: the panel's font a pixel taller", Parent::Panel, true, "DejaVu Serif", 21},
        {"HTML in a frame: the frame's font a pixel taller", Parent::Frame, true, "DejaVu Serif", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> parent;
        if (c.parent == Parent::Panel)
            parent = std::make_unique<TvokPanel>();
        else if (c.parent == Parent::Frame)
            parent = std::make_unique<TFrame>();
        else
            parent = std::make_unique<QWidget>();
        // 15 pt at 96 DPI is 20 px, so the table's 21 is the parent's font one pixel taller.
        parent->setFont(QFont(QStringLiteral("DejaVu Serif"), 15));
        auto* tree = new TVirtualSearchStringTree(parent.get());
        tree->setFont(PixelFont("DejaVu Sans", 11));
        // The pixel sizes in the table hold only at 96 DPI.
        ASSERT_EQ(tree->logicalDpiY(), 96);
        tree->Header().Columns().Add()->SetWidth(400);
        tree->AddChild()->Texts << QStringLiteral("Guardian");
        TVirtualNode* server = tree->AddChild();
        server->Texts << QStringLiteral("Firebird Server");
        tree->setGeometry(0, 0, 460, 200);
        parent->resize(460, 200);
        parent->show();

        tree->SetIsHtmlSearch(c.html);
        tree->SetSearchText(QStringLiteral("Fire"));
        // QFontInfo reports the family and size actually resolved, not those requested.
        const QFontInfo used(tree->HighlightFont(tree->font()));
        EXPECT_EQ(used.family(), c.family);
        EXPECT_EQ(used.pixelSize(), c.pixels);

        // The highlight is measured and drawn in that font.
        const QImage picture = tree->viewport()->grab().toImage();
        const QRect row = tree->visualRect(tree->Model().IndexOf(server));
        const int expected = QFontMetrics(PixelFont(c.family, c.pixels), tree->viewport())
                                 .horizontalAdvance(QStringLiteral("Fire"));
        // A tolerance of one pixel allows for rounding between measured and painted glyph widths.
        EXPECT_NEAR(HighlightWidth(picture, row), expected, 1);
    }
}

TEST(SearchTreeHtml, TheParentIsLookedAtOnlyOnTheFirstWrite) {
    TvokPanel panel;
    panel.setFont(QFont(QStringLiteral("DejaVu Serif"), 15));
    QWidget plain;
    TVirtualSearchStringTree tree(&plain);
    tree.setFont(PixelFont("DejaVu Sans", 11));
    tree.SetIsHtmlSearch(true);
    tree.SetSearchText(QStringLiteral("a"));
    // Reparenting after the first write has no effect: the highlight keeps the tree's own DejaVu
    // Sans.
    tree.setParent(&panel);
    tree.SetSearchText(QStringLiteral("b"));
    EXPECT_EQ(QFontInfo(tree.HighlightFont(tree.font())).family(), "DejaVu Sans");

    // Moved the other way, it keeps the panel's font as it was at the first write.
    TVirtualSearchStringTree inPanel(&panel);
    inPanel.setFont(PixelFont("DejaVu Sans", 11));
    inPanel.SetIsHtmlSearch(true);
    inPanel.SetSearchText(QStringLiteral("a"));
    // The panel's font is changed and the tree moved out, yet the highlight keeps Serif at 20 + 1
    // = 21 px, as read on the first write.
    panel.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 30));
    inPanel.setParent(&plain);
    const QFontInfo kept(inPanel.HighlightFont(inPanel.font()));
    EXPECT_EQ(kept.family(), "DejaVu Serif");
    EXPECT_EQ(kept.pixelSize(), 21);
}

// Loaded scales the design height by the skin of the main form, once there
// is a main form with a provider.
TEST(SearchTreeLoaded, DefaultNodeHeightFollowsTheMainFormsSkin) {
    // The main form and scale state are cleared both before and after, so this test neither sees
    // nor leaves global state.
    struct Reset {
        Reset() { Clear(); }
        ~Reset() { Clear(); }
        static void Clear() {
            SetApplicationMainForm(nullptr);
            FuncsScaleUnitStart();
        }
    } reset;
    // Each tree gets its design height and then Loaded, which is where the scaling is applied.
    auto loaded = [](int design) {
        auto tree = std::make_unique<TVirtualSearchStringTree>();
        tree->SetDefaultNodeHeight(design);
        tree->Loaded();
        return tree;
    };
    EXPECT_EQ(loaded(24)->DefaultNodeHeight(), 24) << "no main form";
    QWidget main;
    SetApplicationMainForm(&main);
    EXPECT_EQ(loaded(24)->DefaultNodeHeight(), 24) << "a main form without a skin provider";

    (new TvokSkinProvider(&main))->SetScalePercent(150);
    const auto tree = loaded(24);
    EXPECT_EQ(tree->DefaultNodeHeight(), 36);
    tree->Header().Columns().Add()->SetWidth(100);
    TVirtualNode* node = tree->AddChild();
    node->Texts << QStringLiteral("Firebird");
    tree->resize(200, 200);
    tree->show();
    // The scaled height is the height the view really gives a row, not just a stored value.
    EXPECT_EQ(tree->visualRect(tree->Model().IndexOf(node)).height(), 36);
}

TEST(SearchTreeFooter, StripIsReservedButUnpaintedWithoutHeader) {
    TVirtualSearchStringTree tree;
    tree.Header().Columns().Add()->SetFooterText("Итого");
    // Scroll bars are turned off so they cannot take the space measured below the viewport.
    tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.resize(200, 150);
    tree.show();
    // The reserved strip is the gap between the viewport's bottom and the frame's inner bottom.
    auto reserved = [&] { return tree.contentsRect().bottom() - tree.viewport()->geometry().bottom(); };
    tree.Header().SetFooterHeight(20);
    tree.Header().SetShowFooter(true);
    EXPECT_EQ(reserved(), 20);
    EXPECT_FALSE(tree.GetFooterRect().isEmpty());
    tree.Header().SetVisible(false);
    EXPECT_TRUE(tree.GetFooterRect().isEmpty());
    // With the header hidden, the footer has no rectangle to paint in, but its 20 pixels stay
    // reserved until ShowFooter is turned off.
    EXPECT_EQ(reserved(), 20);
    tree.Header().SetShowFooter(false);
    EXPECT_EQ(reserved(), 0);
}

TEST(TreePrintBands, ColumnsAreCutIntoBandsThatFitThePage) {
    using P = TCustomVirtualStringTreePrint;
    struct Case {
        const char* name;
        std::vector<P::BandColumn> columns;
        int treeWidth;
        std::vector<std::vector<int>> bands;
        std::vector<std::pair<int, int>> extents;
    };
    const Case cases[] = {
        {"two fit, the third starts a band", {{0, 300, true}, {1, 300, true}, {2, 300, true}}, 900, {{0, 1}, {2}},
         {{0, 600}, {600, 900}}},
        {"a column wider than the page stands alone", {{0, 1000, true}, {1, 100, true}}, 1100, {{0}, {1}},
         {{0, 1000}, {1000, 1100}}},
        {"a hidden column is tested by its width but adds none",
         {{0, 300, true}, {1, 400, false}, {2, 300, true}}, 600, {{0}, {1, 2}}, {{0, 300}, {300, 600}}},
        {"display order is kept", {{2, 300, true}, {0, 300, true}, {1, 300, true}}, 900, {{2, 0}, {1}},
         {{0, 600}, {600, 900}}},
        {"without columns: page-wide slices", {}, 1500, {{}, {}, {}}, {{0, 650}, {650, 1300}, {1300, 1500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page width is 700. Three 300-pixel columns: 0 and 1 reach 600 and fit, column 2
        // would reach 900, so it opens a band from 600 to 900. A band's extent sums only visible
        // widths, so the hidden column adds nothing (300 to 600).
        const auto bands = P::ColumnBands(c.columns, 700, c.treeWidth);
        ASSERT_EQ(bands.size(), c.bands.size());
        for (size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].columns, c.bands[i]);
            EXPECT_EQ(std::make_pair(bands[i].start, bands[i].end), c.extents[i]);
        }
    }
}

TEST(TreePrint, AWideTreePrintsTwoBandsOfPagesToPdf) {
    TVirtualSearchStringTree tree;
    for (int c = 0; c < 3; ++c) {
        auto* column = tree.Header().Columns().Add();
        column->SetText(QString("Колонка %1").arg(c + 1));
        column->SetWidth(300);
    }
    for (int r = 0; r < 30; ++r)
        tree.AddChild()->Texts << QString("Строка %1").arg(r) << "середина" << "конец";
    tree.resize(500, 300);

    testsupport::TempDir dir;
    const QString pdf = QString::fromStdString(dir / "tree.pdf");
    // At screen resolution, tree pixels and page pixels share one scale.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    const int pages = tree.Print(&printer, true, false, true);
    // The columns total 900 pixels, too wide for one A4 page, so the tree prints as two bands, one
    // page each.
    EXPECT_EQ(pages, 2);

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromLatin1(file.readAll());
    // The pattern excludes "/Pages", the PDF's page-tree node, so only single page objects are
    // counted.
    EXPECT_EQ(content.count(QRegularExpression("/Type\\s*/Page[^s]")), 2);

    // Only the selected rows, one after another.
    tree.setSelectionMode(QAbstractItemView::MultiSelection);
    tree.selectionModel()->select(tree.Model().IndexOf(tree.AllNodes()[3]),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree.selectionModel()->select(tree.Model().IndexOf(tree.AllNodes()[10]),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Two plan entries again follow from 900 pixels of columns over a 700-pixel width.
    const auto plan = tree.PlanPrint(700, 1000, true, true);
    ASSERT_EQ(plan.size(), 2u);
    ASSERT_EQ(plan[0].rows.size(), 2u);
    EXPECT_EQ(plan[0].rows[0].node, tree.AllNodes()[3]);
    EXPECT_EQ(plan[0].rows[1].node, tree.AllNodes()[10]);
    EXPECT_TRUE(plan[0].header);
}

TEST(TreePrint, LongTreeBreaksIntoPagesWithTheHeaderOnEach) {
    TVirtualSearchStringTree tree;
    tree.Header().Columns().Add()->SetWidth(200);
    for (int r = 0; r < 100; ++r)
        tree.AddChild()->Texts << QString::number(r);
    const auto plan = tree.PlanPrint(700, 500, true, false);
    ASSERT_GT(plan.size(), 1u);
    size_t rows = 0;
    for (const auto& page : plan) {
        EXPECT_TRUE(page.header);
        rows += page.rows.size();
    }
    // The pages' rows add up to exactly 100, so the page breaks neither drop nor repeat any row.
    EXPECT_EQ(rows, 100u);
}
