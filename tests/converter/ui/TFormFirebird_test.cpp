// The Firebird window over services registered on a test machine without a
// running server: the tree and its columns, the card following the focus,
// which actions the list, the card and the disk enable, the questions and
// what answering them does, and a picture for a person to look at.
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/controls/ApplicationMainForm.h"
#include "framework/controls/FuncsScale.h"
#include "framework/controls/TVirtualTreeFixedColumn.h"
#include "framework/controls/TVirtualTreeLinesStyle.h"
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/controls/TvokSkinProvider.h"
#include "framework/system/T_RegWin.h"
#include "framework/system/T_Service.h"
#include "tests/converter/ui/FormFirebirdFixture.h"
#include "tests/converter/ui/HelpSite.h"
#include "tests/support/HelperProcess.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>

using namespace testsupport;
namespace fs = std::filesystem;
using S = TJclServiceState;
using T = TJclServiceStartType;

namespace {

// Each test builds on FormFirebirdFixture's helpers (registered services, the program's state, the
// open window, answered questions and recorded messages and waits); this class adds only the
// system folder and a way to plant library files with a version.
class FormFirebirdTest : public FormFirebirdFixture<> {
protected:
    // The folder fbkit reports as the system one; the system client tests plant kClientLibrary and
    // kGdsLibrary there, and the window's labels must show those exact paths.
    std::string Sys() const { return fbkit::SystemFolder(); }
    // A library file with its version marker.
    static void Library(const std::string& path, const std::string& version) {
        // The parent folders are made first so a library can be planted in a folder that does not
        // exist yet. The system client test calls this again over the same two paths for each case
        // and expects the newest version to show.
        fs::create_directories(fs::path(path).parent_path());
        WriteBytes(path, "library");
        // The version sits beside the library in "<path>.version", as "LI-V" plus the version and
        // a newline: Library(p, "3.0.11.33637") writes "LI-V3.0.11.33637\n" next to p.
        WriteBytes(path + ".version", "LI-V" + version + "\n");
    }
};

} // namespace

// Three registered services, none running: the window's title and size, a header with no footer,
// the eight columns with their titles and widths, one row per service in the list's order, and the
// card on the first row.
TEST_F(FormFirebirdTest, TheTreeListsTheServicesInListOrderWithTheEightColumns) {
    RegisterThree();
    MakeParam();
    // The list must hold exactly the three registered services before the window opens, or the row
    // checks below would not line up.
    ASSERT_EQ(List().Count(), 3);
    TFormFirebird& form = Open();

    EXPECT_EQ(form.windowTitle(), "Настройка Firebird");
    EXPECT_EQ(form.minimumSize(), QSize(1120, 580));
    // The footer is off and has no height, so the tree gives it no room at all.
    TVTHeaderFooter& header = Tree().Header();
    EXPECT_FALSE(header.ShowFooter());
    EXPECT_EQ(header.FooterHeight(), 0);
    EXPECT_TRUE(Tree().GetFooterRect().isEmpty());
    // Only a lower bound is checked for the header's height, while the node height and the search
    // timeout are exact.
    EXPECT_GE(header.Height(), 45);
    EXPECT_EQ(Tree().DefaultNodeHeight(), 24);
    EXPECT_EQ(Tree().IncrementalSearchTimeout(), 1500);
    // The widths add up to 250 + 5 × 120 + 300 + 200 = 1350 pixels, the figure the sideways scroll
    // check relies on.
    const std::vector<std::pair<std::string, int>> columns = {
        {"Наименование службы", 250}, {"Статус службы", 120},  {"Тип запуска", 120},
        {"Номер Firebird", 120},      {"Версия Firebird", 120}, {"Порт Firebird", 120},
        {"Папка с файлами Firebird", 300}, {"Сообщение об ошибке", 200}};
    ASSERT_EQ(header.Columns().Count(), 8);
    for (int i = 0; i < 8; ++i) {
        // The column's index goes into every failure's message, so a wrong title or width names
        // its column.
        SCOPED_TRACE(i);
        EXPECT_EQ(header.Columns().Items(i)->Text().toStdString(), columns[static_cast<size_t>(i)].first);
        EXPECT_EQ(header.Columns().Items(i)->Width(), columns[static_cast<size_t>(i)].second);
        // Alignment is a set of flags, so only the left flag is masked out; a vertical flag beside
        // it still passes.
        EXPECT_TRUE(header.Columns().Items(i)->Alignment() & Qt::AlignLeft);
    }

    // One root node per item, in the list's order.
    ASSERT_EQ(Tree().RootNodeCount(), 3);
    // The names are taken from the list's items in their order; column 0 must match it exactly, so
    // the tree may not sort on its own before a header is clicked.
    std::vector<std::string> names;
    for (const auto& item : List().Items)
        names.push_back(item->DisplayName);
    EXPECT_EQ(Column(0), names);
    // Nodes are found by service name, so the row table below does not depend on where each
    // service sits in the tree.
    const TVirtualNode* v3 = NodeOf("FirebirdServerV3vok");
    const TVirtualNode* other = NodeOf("FirebirdServerDefaultInstance");
    const TVirtualNode* v2 = NodeOf("FirebirdServerV2vok");
    ASSERT_TRUE(v3 && other && v2);
    // Eight texts per row. DefaultInstance has no port and shows an empty cell; V2's folder ends
    // in bin/ while the others do not. Folders are under Root(), the test machine's root.
    const std::vector<std::pair<const TVirtualNode*, std::vector<std::string>>> rows = {
        {v3,
         {"Firebird Server - V3vok", "Остановлена", "Автоматически", "3", "3.0.7.33374", "3053",
          Root() + "opt/Firebird/Firebird_3_x64/", ""}},
        {other,
         {"Firebird Server - DefaultInstance", "Остановлена", "Отключена", "3", "3.0.10.33601", "",
          Root() + "srv/fb/", ""}},
        {v2,
         {"Firebird Server - V2vok", "Остановлена", "Вручную", "2", "2.5.7.27050", "3052",
          Root() + "opt/Firebird/Firebird_2_x64/bin/", ""}}};
    // Each failure names the service's display name and the column.
    for (const auto& [node, texts] : rows)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(Tree().GetText(node, c).toStdString(), texts[static_cast<size_t>(c)]) << texts[0] << " " << c;
    // Outside the columns, the tree's own root and a node without data: nothing.
    EXPECT_EQ(form.VSTGetText(*v3, -1), "");
    EXPECT_EQ(form.VSTGetText(*v3, 8), "");
    // The model's own root carries no item, and a null node gives a null item too.
    EXPECT_EQ(form.GetDataByNode(Tree().Model().Root()), nullptr);
    EXPECT_EQ(form.GetDataByNode(nullptr), nullptr);
    // A node added straight to the tree has no item attached; the form must read it as no data and
    // show empty text rather than touch memory it did not fill.
    TVirtualNode* bare = Tree().AddChild(nullptr);
    EXPECT_EQ(form.GetDataByNode(bare), nullptr);
    EXPECT_EQ(form.VSTGetText(*bare, 0), "");

    // The first node is focused at the start, and the card shows it.
    EXPECT_EQ(FocusedService(), List().Item(0)->ServiceName);
    // The rights field shows "Есть" or "Нет" after the list's IsMsAdmin.
    EXPECT_EQ(form.EditMsAdmin->text(), List().IsMsAdmin ? "Есть" : "Нет");
    // The start type combo offers exactly T_Service's list, in its order, and as csDropDownList
    // takes no free text.
    EXPECT_EQ(form.ComboBoxServiceStartType->Items().join(",").toStdString(), T_Service::ServiceStartTypeList());
    EXPECT_EQ(form.ComboBoxServiceStartType->Style(), csDropDownList);
}

// With the main form's skin at 125 percent, rows are 24 × 1.25 = 30 pixels high, both as the
// default and for a real row.
TEST_F(FormFirebirdTest, TheTreeRowsAreScaledByTheMainFormsSkin) {
    RegisterThree();
    MakeParam();
    QWidget main;
    (new TvokSkinProvider(&main))->SetScalePercent(125);
    SetApplicationMainForm(&main);
    // The scale is read again after the main form is set, and again after it is cleared, so later
    // tests do not inherit 125 percent.
    FuncsScaleUnitStart();
    Open();
    EXPECT_EQ(Tree().DefaultNodeHeight(), 30);
    // Checks a drawn row, not only the tree's setting.
    EXPECT_EQ(Tree().visualRect(Tree().Model().IndexOf(NodeOf("FirebirdServerV3vok"))).height(), 30);
    SetApplicationMainForm(nullptr);
    FuncsScaleUnitStart();
}

// The tree's look: the service's name stays while the tree scrolls sideways,
// a click on a column's header sorts by it (the order survives a refresh),
// lines and buttons for nodes below the roots, and a last column that takes
// what a wider window gives.
TEST_F(FormFirebirdTest, TheTreeKeepsTheNameInSightSortsOnAClickAndSpringsItsLastColumn) {
    RegisterThree();
    MakeParam();
    TFormFirebird& form = Open();
    QHeaderView* header = Tree().header();
    // The fixed column is a child widget over the tree that keeps the names in sight; its width
    // equals column 0's 250.
    auto* fixed = Tree().findChild<TVirtualTreeFixedColumn*>();
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->width(), 250);
    // Roots have no expand glyph, yet items stay expandable so nodes below the roots get lines and
    // buttons.
    EXPECT_TRUE(Tree().rootIsDecorated() == false && Tree().itemsExpandable());
    // Exactly one line style object, so the lines are not drawn twice.
    EXPECT_EQ(Tree().findChildren<TVirtualTreeLinesStyle*>().size(), 1);

    // No glyph and the list's order until a header is clicked.
    EXPECT_TRUE(header->isSortIndicatorShown());
    // Section -1 means no column is sorted, and the rows keep the list's order.
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    const std::vector<std::string> listOrder = Column(0);
    // Clicks 5 pixels past a section's left edge, halfway down the header, on its viewport, as a
    // user's click would land.
    const auto clickHeader = [&](QHeaderView* h, int section) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
    };
    clickHeader(header, 3); // "Номер Firebird"
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    std::vector<std::string> numbers = Column(3);
    // The direction of the first click is not fixed; only that the column agrees with the glyph.
    const Qt::SortOrder first = header->sortIndicatorOrder();
    // Strings compare as text. With the numbers 3, 3 and 2: ascending gives 2, 3, 3, for which
    // is_sorted is true; descending gives 3, 3, 2, for which it is false. Either way the two sides
    // agree.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()) == (first == Qt::AscendingOrder)) << numbers[0];
    // A second click on the same header flips the order.
    clickHeader(header, 3);
    EXPECT_NE(header->sortIndicatorOrder(), first);
    numbers = Column(3);
    // Walking the column backwards checks the opposite direction with the same test.
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()) == (first == Qt::AscendingOrder)) << numbers[0];
    // A refresh rebuilds the tree in the chosen order and keeps the focus.
    Tree().SetFocusedNode(NodeOf("FirebirdServerV2vok"));
    // The refresh rebuilds the tree; the column must come back in the chosen order with V2 still
    // focused.
    form.ActFormResetExecute();
    EXPECT_EQ(Column(3), numbers);
    EXPECT_EQ(FocusedService(), "FirebirdServerV2vok");
    // The fixed column's own header sorts the tree by the name.
    clickHeader(fixed->header(), 0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    const std::vector<std::string> names = Column(0);
    // The expected names are the list's order sorted as text, turned round when the glyph says
    // descending.
    std::vector<std::string> sorted = listOrder;
    std::sort(sorted.begin(), sorted.end());
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);

    // Scrolled sideways, the name column still shows the names.
    const QScrollBar* bar = Tree().horizontalScrollBar();
    // The grab comparison below would prove nothing if the tree could not scroll sideways.
    ASSERT_GT(bar->maximum(), 0); // 1350 pixels of columns in a narrower tree
    const QRect nameColumn = fixed->geometry();
    // Pixels of the fixed column before the scroll; after scrolling to the far end and letting the
    // repaint run, the same area must look the same.
    const QImage before = Tree().grab(nameColumn).toImage();
    Tree().horizontalScrollBar()->setValue(bar->maximum());
    // Lets the scroll's repaint happen before the second grab.
    QCoreApplication::processEvents();
    EXPECT_EQ(Tree().grab(nameColumn).toImage(), before);

    // The last column springs with the window, within its 500 pixels.
    const int narrow = header->sectionSize(7);
    EXPECT_GE(narrow, 200);
    // A wider window gives the tree more room, which the last column should take.
    form.resize(1500, 700);
    QCoreApplication::processEvents();
    EXPECT_GT(header->sectionSize(7), narrow);
    // However wide the window, the last column stops at 500 pixels.
    EXPECT_LE(header->sectionSize(7), 500);
    int total = 0;
    for (int i = 0; i < 8; ++i)
        total += header->sectionSize(i);
    // The sections fill the viewport unless the last column hits its cap. Before the widening the
    // other seven take 1350 − 200 = 1150, so the total is the viewport's width or 1150 + 500 =
    // 1650, whichever is smaller.
    EXPECT_EQ(total, std::min(Tree().viewport()->width(), total - header->sectionSize(7) + 500));
}

// The card follows the focus: every field shows the focused item, and start, stop and removal are
// enabled from its state, start type and instance.
TEST_F(FormFirebirdTest, TheCardFollowsTheFocusAndDecidesStartStopAndRemoval) {
    RegisterThree();
    MakeParam();
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerV2vok"));
    // cServiceName follows the focused node along with the edit fields.
    EXPECT_EQ(form.cServiceName, "FirebirdServerV2vok");
    EXPECT_EQ(form.EditServiceName->text(), "FirebirdServerV2vok");
    EXPECT_EQ(form.EditDisplayName->text(), "Firebird Server - V2vok");
    EXPECT_EQ(form.EditFirebirdInstance->text(), "V2vok");
    // The command line is the quoted path to firebird in the service's folder, then -s and the
    // instance.
    EXPECT_EQ(form.EditFileName->text().toStdString(),
              "\"" + Root() + "opt/Firebird/Firebird_2_x64/bin/firebird\" -s V2vok");
    EXPECT_EQ(form.EditFirebirdDir->text().toStdString(), Root() + "opt/Firebird/Firebird_2_x64/bin/");
    EXPECT_EQ(form.EditFirebirdVer->text(), "2.5.7.27050");
    EXPECT_EQ(form.EditFirebirdNum->text(), "2");
    EXPECT_EQ(form.EditFirebirdPort->text(), "3052");
    EXPECT_EQ(form.EditServiceState->text(), "Остановлена");
    EXPECT_EQ(form.ComboBoxServiceStartType->text(), "Вручную");
    EXPECT_EQ(form.EditMsgError->text(), "");
    // The name is read-only and disabled, while the port can be edited.
    EXPECT_TRUE(form.EditServiceName->isReadOnly());
    EXPECT_FALSE(form.EditServiceName->isEnabled());
    EXPECT_TRUE(form.EditFirebirdPort->isEnabled());

    // Start, stop and removal by the item's state, start type and instance.
    struct Case {
        // Values written into V2's item before it is shown in the card again.
        S state;
        T type;
        std::string instance;
        bool start, stop, uninstall;
    };
    // From these rows: start only when stopped and not disabled, stop only when running and not
    // disabled. Removal follows the instance: "V3vok" and "v3VOK" allow it, "V3vo" and
    // "DefaultInstance" do not, so letter case does not matter here but a shorter name does.
    const Case cases[] = {
        {S::ssStopped, T::sstAuto, "V3vok", true, false, true},
        {S::ssRunning, T::sstDemand, "v3VOK", false, true, true},
        {S::ssRunning, T::sstDisabled, "V3vok", false, false, true},
        {S::ssStopped, T::sstDisabled, "V3vok", false, false, true},
        {S::ssStartPending, T::sstAuto, "DefaultInstance", false, false, false},
        {S::ssStopped, T::sstAuto, "V3vo", true, false, false},
    };
    // The item is edited in place; the service itself is not touched.
    TFirebirdItem* item = List().FindByFBNum(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance + " " + T_Service::ServiceStateToStr(c.state) + " " +
                     T_Service::ServiceStartTypeToStr(c.type));
        item->ServiceState = c.state;
        item->ServiceStartType = c.type;
        item->FirebirdInstance = c.instance;
        // Moving the focus away and back makes the card read the edited item again.
        Tree().SetFocusedNode(NodeOf("FirebirdServerV3vok"));
        Tree().SetFocusedNode(NodeOf("FirebirdServerV2vok"));
        EXPECT_EQ(form.ActFirebirdStart->isEnabled(), c.start);
        EXPECT_EQ(form.ActFirebirdStop->isEnabled(), c.stop);
        EXPECT_EQ(form.ActFirebirdUninstall->isEnabled(), c.uninstall);
        // The button follows its action's enabled state.
        EXPECT_EQ(form.btFirebirdStart->isEnabled(), c.start);
        // The state field shows T_Service's text for the state written into the item.
        EXPECT_EQ(form.EditServiceState->text().toStdString(), T_Service::ServiceStateToStr(c.state));
    }
}

// A field that differs from the service turns bold and enables Apply; typed back to the service's
// value, it returns to normal.
TEST_F(FormFirebirdTest, ChangedFieldsTurnBoldAndEnableApplyUntilTheyMatchAgain) {
    RegisterThree();
    MakeParam();
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerV3vok"));
    // Nothing changed yet, so Apply is off.
    EXPECT_FALSE(form.ActSetFirebirdParam->isEnabled());

    // Focus and select all, so the typed text replaces the port instead of adding to it.
    form.EditFirebirdPort->setFocus();
    form.EditFirebirdPort->selectAll();
    TypeText(form.EditFirebirdPort, "3060");
    // Only the changed field is bold; the start type stays normal.
    EXPECT_TRUE(form.EditFirebirdPort->font().bold());
    EXPECT_FALSE(form.ComboBoxServiceStartType->font().bold());
    EXPECT_TRUE(form.ActSetFirebirdParam->isEnabled());
    EXPECT_TRUE(form.btSetFirebirdParam->isEnabled());

    // The service's own port typed back: normal again, nothing to apply.
    form.EditFirebirdPort->selectAll();
    // 3053 is V3vok's own port, so the change is undone.
    TypeText(form.EditFirebirdPort, "3053");
    EXPECT_FALSE(form.EditFirebirdPort->font().bold());
    EXPECT_FALSE(form.ActSetFirebirdParam->isEnabled());

    // SetVokVal sets the combo as a user's choice would, and the change is checked the same way.
    form.ComboBoxServiceStartType->SetVokVal("Вручную");
    EXPECT_TRUE(form.ComboBoxServiceStartType->font().bold());
    EXPECT_TRUE(form.ActSetFirebirdParam->isEnabled());
    // Another service in the card: its own values, nothing marked.
    Tree().SetFocusedNode(NodeOf("FirebirdServerV2vok"));
    EXPECT_FALSE(form.ComboBoxServiceStartType->font().bold());
    EXPECT_EQ(form.ComboBoxServiceStartType->text(), "Вручную");
    EXPECT_FALSE(form.ActSetFirebirdParam->isEnabled());
}

TEST_F(FormFirebirdTest, ChoosingAVersionFocusesItsServerAndTheInstallButtonFollowsCanInstall_Relabelled25) {
    RegisterThree();
    MakeParam();
    // With the rights set, an installation can be offered.
    List().IsMsAdmin = true;
    TFormFirebird& form = Open();
    // Index 1 gives version 3 by ChosenFBNum. Index 0 is 2.5 and index 2 is 4, as the steps below
    // use them.
    EXPECT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), 1);
    EXPECT_EQ(form.ChosenFBNum(), 3);
    // Version 3 is listed: nothing to install.
    EXPECT_FALSE(form.ActFirebirdInstall->isEnabled());
    EXPECT_EQ(form.LabelStatus->text().toStdString(),
              "Установка не требуется. Для версии Firebird 3 найдена служба: " + List().FindByFBNum(3)->DisplayName);

    // 2.5 is listed, its embedded kit is missing.
    form.rgDBBackupFBVerNum->SetItemIndex(0);
    EXPECT_EQ(FocusedService(), "FirebirdServerV2vok");
    EXPECT_TRUE(form.ActFirebirdInstall->isEnabled());
    EXPECT_EQ(form.LabelStatus->text(), "Установка Embedded версии Firebird 2.5");

    // An embedded folder with an (empty) firebird.conf counts as the kit being there; the reset
    // reads the disk again.
    fs::create_directories(List().EmbeddedFirebirdDir());
    WriteBytes(List().EmbeddedFirebirdDir() + "firebird.conf", "");
    form.ActFormResetExecute();
    EXPECT_FALSE(form.ActFirebirdInstall->isEnabled());
    // Only a fragment of the status is checked.
    EXPECT_NE(form.LabelStatus->text().toStdString().find("с Embedded версий Firebird"), std::string::npos);
    EXPECT_EQ(FocusedService(), "FirebirdServerV2vok");

    // 4 is not listed; without the rights it is not asked and the text stays.
    form.rgDBBackupFBVerNum->SetItemIndex(2);
    EXPECT_TRUE(form.ActFirebirdInstall->isEnabled());
    EXPECT_EQ(form.LabelStatus->text(), "");
    EXPECT_EQ(FocusedService(), "FirebirdServerV2vok"); // no server of 4 to focus
    // Without the rights the installation is off, and the status shows the list's Msg instead of
    // its own text.
    List().IsMsAdmin = false;
    List().Msg = "earlier reason";
    form.ActFormResetExecute();
    EXPECT_FALSE(form.ActFirebirdInstall->isEnabled());
    EXPECT_EQ(form.LabelStatus->text(), "earlier reason");
    EXPECT_EQ(form.EditMsAdmin->text(), "Нет");
}

TEST_F(FormFirebirdTest, TheSystemClientButtonWaitsForBothSystemFilesOfTheVersion) {
    // No services are needed; only the two system files and the chosen version matter.
    MakeParam();
    TFormFirebird& form = Open();
    const std::string client = Sys() + fbkit::kClientLibrary;
    const std::string gds = Sys() + fbkit::kGdsLibrary;
    EXPECT_EQ(form.LabelFBClientFile->text().toStdString(), client);
    EXPECT_EQ(form.LabelGDS32File->text().toStdString(), gds);
    EXPECT_EQ(form.LabelFBClientVer->text(), "");
    // With neither file present, the installation is offered.
    EXPECT_TRUE(form.ActFBSysClientInstall->isEnabled());

    struct Case {
        std::string clientVer, gdsVer;
        int index;
        bool enabled;
    };
    // The button is off only when both files carry the chosen version: both 3.0.11 with 3 chosen,
    // both 2.5.7 with 2.5 chosen. One file of another version, or a version 4 choice, turns it on.
    const Case cases[] = {
        {"3.0.11.33637", "3.0.11.33637", 1, false}, {"3.0.11.33637", "2.5.7.27050", 1, true},
        {"2.5.7.27050", "3.0.11.33637", 1, true},   {"3.0.11.33637", "3.0.11.33637", 2, true},
        {"2.5.7.27050", "2.5.7.27050", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientVer + " " + c.gdsVer + " " + std::to_string(c.index));
        // Both files are written again for each case, so only this case's versions apply.
        Library(client, c.clientVer);
        Library(gds, c.gdsVer);
        form.rgDBBackupFBVerNum->SetItemIndex(c.index);
        // The reset reads the files and the choice again before the labels are checked.
        form.ActFormResetExecute();
        EXPECT_EQ(form.LabelFBClientVer->text().toStdString(), c.clientVer);
        EXPECT_EQ(form.LabelGDS32Ver->text().toStdString(), c.gdsVer);
        EXPECT_EQ(form.ActFBSysClientInstall->isEnabled(), c.enabled);
    }
}

// The product's client for the chosen version: shown with its version and path when present,
// offered for installation when not.
TEST_F(FormFirebirdTest, TheProductClientOfTheVersionIsShownOrOfferedForInstallation) {
    MakeParam();
    // Planted before the window opens, so the first look already finds it.
    Library(TFirebirdClient::ClientFile(3), "3.0.11.33637");
    TFormFirebird& form = Open();
    EXPECT_FALSE(form.actFBClientInstall->isEnabled());
    EXPECT_EQ(form.lbFBClientVer->text(), "Клиент версии 3.0.11.33637 уже установлен");
    EXPECT_EQ(form.lbFBClientFile->text().toStdString(), TFirebirdClient::ClientFile(3));

    // Version 4 has no client file: offered, with an empty path.
    form.rgDBBackupFBVerNum->SetItemIndex(2);
    EXPECT_TRUE(form.actFBClientInstall->isEnabled());
    EXPECT_TRUE(form.btFBClientInstall->isEnabled());
    EXPECT_EQ(form.lbFBClientVer->text(), "Требуется установка");
    EXPECT_EQ(form.lbFBClientFile->text(), "");
}

// Each action asks first; No leaves the list, the tree and the services as they were.
TEST_F(FormFirebirdTest, AnsweredNoNothingHappens) {
    RegisterThree();
    MakeParam();
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerV3vok"));
    // A changed port gives Apply something to ask about.
    form.EditFirebirdPort->SetVokVal("3099");
    // Every question from here on is answered No.
    Answer(QMessageBox::No);
    // The same item pointer afterwards shows the list was not read again.
    const TFirebirdItem* before = List().Item(0);

    struct Case {
        // Each action's Execute is called straight through a member pointer, so a disabled action
        // is still asked.
        void (TFormFirebird::*execute)();
        std::string question;
    };
    // Service questions name the focused service's display name; installation questions name
    // Firebird-3.0.7.33374, the same text as V3vok's version column.
    const Case cases[] = {
        {&TFormFirebird::ActFirebirdStartExecute, "Запустить службу Firebird Firebird Server - V3vok ?"},
        {&TFormFirebird::ActFirebirdStopExecute, "Остановить службу Firebird Firebird Server - V3vok ?"},
        {&TFormFirebird::ActFirebirdUninstallExecute,
         "Выполнить деинсталляцию службы Firebird Firebird Server - V3vok ?"},
        {&TFormFirebird::ActSetFirebirdParamExecute,
         "Выполнить установку параметров Firebird Firebird Server - V3vok ?"},
        {&TFormFirebird::ActFirebirdInstallExecute, "Выполнить установку Firebird-3.0.7.33374 ?"},
        {&TFormFirebird::actFBClientInstallExecute, "Выполнить установку клиента Firebird-3.0.7.33374 ?"},
        {&TFormFirebird::ActFBSysClientInstallExecute,
         "Выполнить установку системного клиента Firebird-3.0.7.33374 ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Cleared for each case, so each action must ask exactly one question.
        questions_.clear();
        (form.*c.execute)();
        ASSERT_EQ(questions_.size(), 1u);
        EXPECT_EQ(questions_[0].text.toStdString(), c.question);
        EXPECT_EQ(questions_[0].title, "Внимание");
        EXPECT_EQ(questions_[0].icon, QMessageBox::Warning);
        EXPECT_EQ(questions_[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // No loading frame means no work was started.
        EXPECT_EQ(form.LoadingFrame(), nullptr);
        EXPECT_EQ(Tree().RootNodeCount(), 3);
        EXPECT_EQ(List().Item(0), before);
        EXPECT_EQ(FocusedService(), "FirebirdServerV3vok");
    }
    // After all the refusals, no wait was recorded.
    EXPECT_TRUE(waits_.empty());
    EXPECT_EQ(form.EditFirebirdPort->text(), "3099");
    // No client file was made, and the service keeps its start type.
    EXPECT_EQ(fbkit::FileVersionText(TFirebirdClient::ClientFile(3)), "");
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV3vok").StartType, T::sstAuto);
    EXPECT_EQ(List().Count(), 3);
}

// Enter in the port field, in the tree or on a version choice presses no
// button: nothing is asked, the window stays. A button that has the focus
// answers Enter itself.
TEST_F(FormFirebirdTest, EnterInAFieldPressesNoButton) {
    RegisterThree();
    MakeParam();
    List().IsMsAdmin = true;
    TFormFirebird& form = Open();
    // Version 4 is not installed, so the install button is live and could be pressed by mistake.
    form.rgDBBackupFBVerNum->SetItemIndex(2); // not installed: the installation is offered
    ASSERT_TRUE(form.ActFirebirdInstall->isEnabled());
    Tree().SetFocusedNode(NodeOf("FirebirdServerV3vok"));
    // A changed port makes Apply live as well.
    form.EditFirebirdPort->SetVokVal("3099");
    ASSERT_TRUE(form.ActSetFirebirdParam->isEnabled());
    Answer(QMessageBox::No);
    // Each button's click is recorded by its text.
    std::vector<std::string> pressed;
    for (TvokButton* button : form.findChildren<TvokButton*>())
        QObject::connect(button, &QAbstractButton::clicked, [&pressed, button] {
            pressed.push_back(button->text().toStdString());
        });
    // The version field is the second radio button of the group.
    const std::pair<const char*, QWidget*> fields[] = {
        {"port", form.EditFirebirdPort},
        {"tree", &Tree()},
        {"version", form.rgDBBackupFBVerNum->findChildren<QAbstractButton*>().at(1)}};
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        field->setFocus();
        // Return in each field must press no button, ask nothing and leave the window open.
        PressKey(field, Qt::Key_Return);
        EXPECT_EQ(pressed, std::vector<std::string>{});
        EXPECT_TRUE(questions_.empty());
        EXPECT_TRUE(form.isVisible());
    }

    // A focused button answers Return itself: Apply is clicked, and its one question is answered
    // No.
    form.btSetFirebirdParam->setFocus();
    PressKey(form.btSetFirebirdParam, Qt::Key_Return);
    EXPECT_EQ(pressed, std::vector<std::string>{"Применить"});
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].text, "Выполнить установку параметров Firebird Firebird Server - V3vok ?");
}

// The start type of a stopped service changed through the card: the worker
// does the work under the frame, the window cannot be closed meanwhile, and
// the refreshed tree shows the change with the focus back on the service.
TEST_F(FormFirebirdTest, AConfirmedActionRunsInAWorkerUnderTheFrameAndTheWindowIsRefreshed) {
    RegisterThree();
    MakeParam();
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerV2vok"));
    // V2 is not the first item, so the focus coming back to it after the refresh shows something.
    ASSERT_NE(FocusedService(), List().Item(0)->ServiceName);
    form.ComboBoxServiceStartType->SetVokVal("Отключена");
    ASSERT_TRUE(form.ActSetFirebirdParam->isEnabled());
    Answer(QMessageBox::Yes);
    const TFirebirdItem* before = List().Item(0);

    // The action is triggered and what the window showed is recorded while the work stands at the
    // named point.
    const auto seen = RunHolding([&] { form.ActSetFirebirdParam->trigger(); }, "firebird_window_working");

    EXPECT_TRUE(seen.onWorker);
    EXPECT_TRUE(seen.frameShown);
    EXPECT_EQ(seen.frameCaption, "Установка параметров Firebird");
    // The tree is emptied during the work, so no node points to an item the work frees.
    EXPECT_EQ(seen.treeRows, 0); // its nodes must not outlive the items the work frees
    EXPECT_TRUE(seen.busy);
    EXPECT_FALSE(seen.contentEnabled);
    EXPECT_TRUE(seen.stayedOpen);
    // One wait of 5000 milliseconds, for the service to settle after the change.
    EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(5000)});

    EXPECT_FALSE(form.Busy());
    EXPECT_EQ(form.LoadingFrame(), nullptr);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.VST->isEnabled());
    // A new first item pointer means the list was read again.
    EXPECT_NE(List().Item(0), before); // the list was read again
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV2vok").StartType, T::sstDisabled);
    EXPECT_EQ(Tree().RootNodeCount(), 3);
    EXPECT_EQ(FocusedService(), "FirebirdServerV2vok");
    // The refreshed row shows the new start type, and the card has nothing left to apply.
    EXPECT_EQ(Tree().GetText(Tree().FocusedNode(), 2), "Отключена");
    EXPECT_FALSE(form.ComboBoxServiceStartType->font().bold());
    EXPECT_FALSE(form.ActSetFirebirdParam->isEnabled());
    EXPECT_TRUE(messages_.empty());
}

// The list was read at start-up; since then one service was disabled (as a
// conversion disables the old server), another enabled and a third started,
// all behind the window's back. Opened, the window shows each as the service
// manager has it now, and the card of the disabled one offers no start.
TEST_F(FormFirebirdTest, OpenedTheWindowShowsTheServicesAsTheyAreNow) {
    RegisterThree();
    // A fourth service runs the helper program with the argument "service" as LocalSystem, so one
    // service can really be started.
    ASSERT_TRUE(T_Service::ServiceInstall("FirebirdServerHelper", "Firebird Server - Helper", "", "LocalSystem",
                                          "\"" + TestHelperPath() + "\" service"));
    MakeParam();
    ASSERT_EQ(List().Count(), 4);
    // Changed after MakeParam, so the list read at start-up no longer matches.
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV3vok", T::sstDisabled));
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerDefaultInstance", T::sstDemand));
    // The destructor stops the helper even when an ASSERT ends the test early.
    struct StopAtEnd {
        ~StopAtEnd() { T_Service::ServiceStop("FirebirdServerHelper", 0, false, 10); }
    } stopAtEnd;
    // The helper must be running before the window opens.
    ASSERT_EQ(T_Service::ServiceStart("FirebirdServerHelper", 10).State, S::ssRunning);

    TFormFirebird& form = Open();

    // Each service's state and start type as the service manager has them now, not as read at
    // start-up.
    const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
        {"FirebirdServerV3vok", "Остановлена", "Отключена"},
        {"FirebirdServerDefaultInstance", "Остановлена", "Вручную"},
        {"FirebirdServerV2vok", "Остановлена", "Вручную"},
        {"FirebirdServerHelper", "Выполняется", "Автоматически"}};
    for (const auto& [service, state, startType] : rows) {
        SCOPED_TRACE(service);
        TVirtualNode* node = NodeOf(service);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Tree().GetText(node, 1).toStdString(), state);
        EXPECT_EQ(Tree().GetText(node, 2).toStdString(), startType);
    }
    // Disabled: neither start nor stop is offered.
    Tree().SetFocusedNode(NodeOf("FirebirdServerV3vok"));
    EXPECT_EQ(form.ComboBoxServiceStartType->text(), "Отключена");
    EXPECT_FALSE(form.ActFirebirdStart->isEnabled());
    EXPECT_FALSE(form.ActFirebirdStop->isEnabled());
    // The running helper offers stop.
    Tree().SetFocusedNode(NodeOf("FirebirdServerHelper"));
    EXPECT_EQ(form.EditServiceState->text(), "Выполняется");
    EXPECT_TRUE(form.ActFirebirdStop->isEnabled());
}

// A service disabled behind the window's back (the card still offers
// "Запустить"): the start is refused at once, tried once, the frame goes
// without the settling wait, and a message says why; the refreshed card shows
// the service disabled and offers the start no more.
TEST_F(FormFirebirdTest, AStartOfADisabledServiceIsRefusedAtOnceAndTold) {
    RegisterThree();
    MakeParam();
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerV2vok"));
    ASSERT_TRUE(form.ActFirebirdStart->isEnabled());
    // Disabled after the window opened, so the card still offers the start.
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV2vok", T::sstDisabled));
    int pauses = 0;
    // Each item's pause is replaced by a counter; zero pauses shows no retry was waited for.
    for (const auto& item : List().Items)
        item->Pause = [&pauses](std::chrono::milliseconds) { ++pauses; };
    Answer(QMessageBox::Yes);

    form.ActFirebirdStart->trigger();

    ASSERT_EQ(questions_.size(), 1u);
    // No pause, no settling wait and no frame left behind.
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(waits_.empty());
    EXPECT_EQ(form.LoadingFrame(), nullptr);
    EXPECT_FALSE(form.Busy());
    ASSERT_EQ(messages_.size(), 1u);
    // Lines are separated by \r\n. starts_with leaves the rest of the message free.
    EXPECT_TRUE(messages_[0].starts_with("Служба Firebird Server - V2vok не запущена.\r\nСлужба Firebird Server - "
                                         "V2vok отключена. Включите ее в окне \"Настройка Firebird\" или в "
                                         "диспетчере служб: тип запуска \"Автоматически\" или \"Вручную\".\r\n"))
        << messages_[0];
    // The system's own words are for the log, not the window.
    EXPECT_EQ(messages_[0].find("Code: 1058."), std::string::npos) << messages_[0];
    EXPECT_EQ(FocusedService(), "FirebirdServerV2vok");
    EXPECT_EQ(Tree().GetText(Tree().FocusedNode(), 2), "Отключена");
    // After the refresh, start is off.
    EXPECT_FALSE(form.ActFirebirdStart->isEnabled());
}

// Whatever start type the administrator sets in the card is theirs: a
// failed run's mark left on the service must not have the next conversion
// enable a server they disabled themselves.
TEST_F(FormFirebirdTest, AStartTypeSetInTheCardRemovesAFailedRunsMark) {
    struct Change {
        T from;
        const char* name;
        T to;
    };
    // Enabled again; disabled by the administrator over a mark left behind.
    for (const auto& [from, name, to] : {Change{T::sstDisabled, "Вручную", T::sstDemand},
                                         Change{T::sstAuto, "Отключена", T::sstDisabled}}) {
        SCOPED_TRACE(name);
        // The services are registered again for each case, so the first case leaves nothing
        // behind.
        RegisterThree();
        ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerDefaultInstance", from));
        // The mark is a registry value under the service's key, named by kFailedRunMark.
        const std::string mark =
            "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\FirebirdServerDefaultInstance\\" +
            std::string(TFirebirdItem::kFailedRunMark);
        // The mark holds the automatic start type as a 32-bit number.
        T_RegWin::ValIntSet(mark, static_cast<int32_t>(T::sstAuto));
        MakeParam();
        TFormFirebird& form = Open();
        Tree().SetFocusedNode(NodeOf("FirebirdServerDefaultInstance"));
        form.ComboBoxServiceStartType->SetVokVal(name);
        Answer(QMessageBox::Yes);

        form.ActSetFirebirdParam->trigger();

        EXPECT_EQ(T_Service::ServiceByName("FirebirdServerDefaultInstance").StartType, to);
        // In both cases the mark is gone and nothing was reported.
        EXPECT_FALSE(T_RegWin::Exists(mark));
        EXPECT_TRUE(messages_.empty());
    }
}

// A port the server cannot take is refused and told; the file stays.
TEST_F(FormFirebirdTest, ARefusedPortIsToldAndTheConfigurationStays) {
    RegisterThree();
    MakeParam();
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerV3vok"));
    // The configuration file of V3vok, whose port the test tries to set.
    const std::string conf = Root() + "opt/Firebird/Firebird_3_x64/firebird.conf";
    const std::string before = ReadBytes(conf);
    // 70000 is outside the 16-bit port range.
    form.EditFirebirdPort->SetVokVal("70000");
    Answer(QMessageBox::Yes);
    // Called straight, with the answer Yes, so the check on the value itself is what refuses.
    form.ActSetFirebirdParamExecute();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Некорректный номер порта: \"70000\""), std::string::npos);
    EXPECT_EQ(ReadBytes(conf), before);
    // The field goes back to the service's own port, and the file is byte for byte the same.
    EXPECT_EQ(form.EditFirebirdPort->text(), "3053");
    EXPECT_EQ(FocusedService(), "FirebirdServerV3vok");
}

TEST_F(FormFirebirdTest, AServiceThisToolDidNotInstallIsNotRemoved) {
    RegisterThree();
    MakeParam();
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerDefaultInstance"));
    // DefaultInstance's instance does not allow removal, so the action and its button are off.
    EXPECT_FALSE(form.ActFirebirdUninstall->isEnabled());
    EXPECT_FALSE(form.btFirebirdUninstall->isEnabled());
    // Triggering a disabled action runs nothing and asks nothing.
    form.ActFirebirdUninstall->trigger(); // a disabled action does nothing
    EXPECT_TRUE(questions_.empty());

    // Even when asked directly, the removal is refused.
    Answer(QMessageBox::Yes);
    // Called straight: the question comes and is answered Yes, yet the removal is refused and
    // logged.
    form.ActFirebirdUninstallExecute();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerDefaultInstance").Name, "FirebirdServerDefaultInstance");
    // The service is still registered and its files stay.
    EXPECT_TRUE(fs::exists(Root() + "srv/fb/firebird"));
    EXPECT_TRUE(Logged("Error: TFirebirdItem.ServiceUninstall: Деинсталляция службы Firebird "
                       "FirebirdServerDefaultInstance запрещена. Разрешено деинсталлировать только службы "
                       "устыновленные из дистрибутива ТОВАН."));
    EXPECT_EQ(Tree().RootNodeCount(), 3);
    EXPECT_EQ(FocusedService(), "FirebirdServerDefaultInstance");
}

TEST_F(FormFirebirdTest, WithoutServicesTheTreeAndTheCardAreEmptyAndServiceActionsDoNothing) {
    MakeParam();
    TFormFirebird& form = Open();
    // With no services the tree is empty, the card is blank and the service actions are off.
    EXPECT_EQ(Tree().RootNodeCount(), 0);
    EXPECT_EQ(form.EditServiceName->text(), "");
    EXPECT_EQ(form.ComboBoxServiceStartType->text(), "");
    for (QAction* a : {form.ActFirebirdStart, form.ActFirebirdStop, form.ActFirebirdUninstall,
                       form.ActSetFirebirdParam})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // Nothing is asked without a service (the guard fails any question).
    form.ActFirebirdStartExecute();
    form.ActFirebirdStopExecute();
    form.ActFirebirdUninstallExecute();
    form.ActSetFirebirdParamExecute();
    EXPECT_EQ(form.LoadingFrame(), nullptr);

    // A refresh asks nothing and does not wait for services.
    form.ActRefresh->trigger();
    EXPECT_TRUE(waits_.empty());
    EXPECT_EQ(Tree().RootNodeCount(), 0);
    EXPECT_EQ(form.LoadingFrame(), nullptr);
}

// A service removed by the last action leaves an empty card behind.
TEST_F(FormFirebirdTest, AServiceGoneAtTheRefreshLeavesNoCardBehind) {
    // Only V3vok is registered, so removing it leaves the list empty.
    Register("V3vok", "opt/Firebird/Firebird_3_x64/", "3.0.7.33374", "3053");
    MakeParam();
    TFormFirebird& form = Open();
    ASSERT_EQ(form.EditServiceName->text(), "FirebirdServerV3vok");
    // Removed outside the window, then the window is refreshed.
    ASSERT_TRUE(T_Service::ServiceUnInstall("FirebirdServerV3vok"));
    form.ActRefreshExecute();
    EXPECT_EQ(Tree().RootNodeCount(), 0);
    // No row is left to focus, so the card clears and its actions are off.
    EXPECT_EQ(form.EditServiceName->text(), "");
    EXPECT_FALSE(form.ActFirebirdStart->isEnabled());
    EXPECT_FALSE(form.ActFirebirdUninstall->isEnabled());
}

TEST_F(FormFirebirdTest, WithoutAChosenVersionTheInstallationsSaySoAndAskNothing) {
    MakeParam();
    TFormFirebird& form = Open();
    // A null value clears the choice to index -1.
    form.rgDBBackupFBVerNum->SetVokVal(text::Variant::Null());
    ASSERT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), -1);
    EXPECT_FALSE(form.ActFirebirdInstall->isEnabled());
    EXPECT_FALSE(form.ActFBSysClientInstall->isEnabled());
    form.ActFirebirdInstallExecute();
    form.actFBClientInstallExecute();
    form.ActFBSysClientInstallExecute();
    // Each of the three installations gives the same message, trailing space included, and starts
    // nothing.
    EXPECT_EQ(messages_, std::vector<std::string>(3, "Не выбрана версия Firebird "));
    EXPECT_EQ(form.LoadingFrame(), nullptr);
}

// Help opens the help window with the window's one page of the documentation site.
TEST_F(FormFirebirdTest, HelpShowsTheWindowsPageInTheHelpWindow) {
    // A help site over the program's folder that knows only the window's page.
    const HelpSite site(layout_.programDir, {TFormFirebird::kHelpPage});
    MakeParam();
    TFormFirebird& form = Open();
    EXPECT_EQ(form.ButtonHelp->text(), "Помощь");
    form.ButtonHelp->click();
    // The help window must show that page and nothing else.
    site.ExpectShowsOnly("Настройка Firebird", "dba_TFormFirebird");
}

TEST_F(FormFirebirdTest, OpeningWithoutTheProgramsStateShowsTheLoadError) {
    // No program state was made, so the window cannot get its list.
    ASSERT_EQ(rcParam, nullptr);
    TFormFirebird::FormOpen();
    ASSERT_EQ(messages_.size(), 1u);
    // Three lines joined by \r\n: the load error, the form's name and the reason.
    EXPECT_EQ(messages_[0], "Ошибка загрузки формы\r\nTFormFirebird\r\nНет списка служб Firebird");
}

TEST_F(FormFirebirdTest, ClosingTheWindow) {
    MakeParam();
    TFormFirebird& form = Open();
    EXPECT_EQ(form.ButtonClose->text(), "Закрыть");
    // Close hides the window.
    form.ButtonClose->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormFirebirdTest, Screenshot) {
    RegisterThree();
    MakeParam();
    // With the rights, the picture includes the install offer.
    List().IsMsAdmin = true;
    // A client of 3.0.11 and a gds of 2.5.7 differ, so the system client install appears enabled
    // in the picture.
    Library(Sys() + fbkit::kClientLibrary, "3.0.11.33637");
    Library(Sys() + fbkit::kGdsLibrary, "2.5.7.27050");
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerV3vok"));
    // A changed port shows as bold with Apply enabled.
    form.EditFirebirdPort->SetVokVal("3060");
    const std::string path = GrabToPng(&form, "firebird_window");
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    // The picture is grabbed in device pixels: its size is the form's size times the device pixel
    // ratio.
    EXPECT_EQ(image.size(), form.size() * form.devicePixelRatio());
}
