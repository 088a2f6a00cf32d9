// The keyboard in the two windows: Tab goes through the controls as they are
// laid out, top to bottom and left to right, enters a version group at the
// chosen version whichever way it comes, and the service list shows when it
// has the focus.
#include "framework/controls/TvokComboBox.h"
#include "tests/converter/ui/FormFirebirdFixture.h"
#include "tests/converter/ui/MainWindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QSignalBlocker>

using testsupport::NamedWidget;
using testsupport::TabStops;

namespace {

using Names = std::vector<std::string>;

QAbstractButton* Version(const TvokRadioGroup* group, int index) {
    return group->findChildren<QAbstractButton*>().at(index);
}

// Every action's button takes the keyboard, whatever the state would allow.
void EnableAll(const QWidget& form) {
    for (QAction* action : form.findChildren<QAction*>())
        action->setEnabled(true);
}

class MainWindowKeyboard : public MainWindowTest {
protected:
    TFormDBConvertor& Start() {
        WriteList(Base("sklad", Root() + "data/base.fdb", "127.0.0.1/3051", "WasLast=\"1\""));
        MakeParam();
        TFormDBConvertor& form = Open();
        EnableAll(form);
        // Without a server nothing is chosen; the window is told "Firebird 3".
        const QSignalBlocker quiet(form.rgDBBackupFBVerNum);
        form.rgDBBackupFBVerNum->SetItemIndex(1);
        return form;
    }
    std::vector<NamedWidget> Table() const {
        TFormDBConvertor& f = *form_;
        return {{"file", f.EditDBWorkFile},
                {"port", f.EditDBWorkPort},
                {"Firebird 2", Version(f.rgDBBackupFBVerNum, 0)},
                {"Firebird 3", Version(f.rgDBBackupFBVerNum, 1)},
                {"Firebird 4", Version(f.rgDBBackupFBVerNum, 2)},
                {"run", f.btDoBackupRestory},
                {"log", f.MemoLog},
                {"help", f.ButtonHelp},
                {"close", f.ButtonClose}};
    }
};

class FirebirdWindowKeyboard : public FormFirebirdFixture<> {
protected:
    TFormFirebird& Start() {
        RegisterThree();
        MakeParam();
        TFormFirebird& form = Open();
        EnableAll(form);
        return form;
    }
    std::vector<NamedWidget> Table() const {
        TFormFirebird& f = *form_;
        return {{"2.5", Version(f.rgDBBackupFBVerNum, 0)},
                {"3.0", Version(f.rgDBBackupFBVerNum, 1)},
                {"4.0", Version(f.rgDBBackupFBVerNum, 2)},
                {"install server", f.btFirebirdInstall},
                {"install client", f.btFBClientInstall},
                {"install system client", f.btFBSysClientInstall},
                {"services", f.VST},
                {"start type", f.ComboBoxServiceStartType},
                {"port", f.EditFirebirdPort},
                {"apply", f.btSetFirebirdParam},
                {"refresh", f.btRefresh},
                {"stop", f.btFirebirdStop},
                {"start", f.btFirebirdStart},
                {"uninstall", f.btFirebirdUninstall},
                {"help", f.ButtonHelp},
                {"close", f.ButtonClose}};
    }
    // The selected row's colour in a column of the list, at its cell's edge.
    QColor SelectedRowColour(int column) const {
        const QModelIndex index = Tree().currentIndex().siblingAtColumn(column);
        const QRect cell = Tree().visualRect(index);
        const QPoint at = Tree().viewport()->mapTo(&Tree(), cell.topLeft() + QPoint(2, 2));
        return Tree().grab().toImage().pixelColor(at);
    }
};

} // namespace

// The version group stands between the port and the run button; the window
// fills its versions anew when it is prepared, and they keep that place.
TEST_F(MainWindowKeyboard, TabFollowsTheLayout) {
    TFormDBConvertor& form = Start();
    EXPECT_EQ(TabStops(form.EditDBWorkFile, Table()),
              (Names{"file", "port", "Firebird 3", "run", "log", "help", "close"}));
    EXPECT_EQ(TabStops(form.ButtonClose, Table(), true),
              (Names{"close", "help", "log", "run", "Firebird 3", "port", "file"}));
}

TEST_F(FirebirdWindowKeyboard, TabFollowsTheLayout) {
    TFormFirebird& form = Start();
    // The card's fields show values only: disabled, no stops.
    EXPECT_EQ(TabStops(form.ButtonClose, Table()),
              (Names{"close", "3.0", "install server", "install client", "install system client", "services",
                     "start type", "port", "apply", "refresh", "stop", "start", "uninstall", "help"}));
}

// Tab and Shift+Tab enter a version group at the version chosen, the first
// while none is; choosing another moves the stop with it.
TEST_F(MainWindowKeyboard, TheVersionGroupIsEnteredAtTheChoice) {
    TFormDBConvertor& form = Start();
    EXPECT_EQ(TabStops(form.EditDBWorkPort, Table())[1], "Firebird 3");
    EXPECT_EQ(TabStops(form.btDoBackupRestory, Table(), true)[1], "Firebird 3");
    {
        const QSignalBlocker quiet(form.rgDBBackupFBVerNum);
        form.rgDBBackupFBVerNum->SetItemIndex(-1);
    }
    EXPECT_EQ(TabStops(form.EditDBWorkPort, Table())[1], "Firebird 2");
}

TEST_F(FirebirdWindowKeyboard, TheVersionGroupIsEnteredAtTheChoice) {
    TFormFirebird& form = Start();
    const auto entered = [&] {
        return Names{TabStops(form.ButtonClose, Table())[1], TabStops(form.btFirebirdInstall, Table(), true)[1]};
    };
    EXPECT_EQ(entered(), (Names{"3.0", "3.0"}));
    // The arrows choose within the group; Tab comes back to what they chose.
    Version(form.rgDBBackupFBVerNum, 1)->setFocus(Qt::TabFocusReason);
    testsupport::PressKey(Version(form.rgDBBackupFBVerNum, 1), Qt::Key_Down);
    ASSERT_EQ(form.rgDBBackupFBVerNum->ItemIndex(), 2);
    EnableAll(form);
    EXPECT_EQ(entered(), (Names{"4.0", "4.0"}));
    // So does the program's choice.
    form.rgDBBackupFBVerNum->SetItemIndex(0);
    EnableAll(form);
    EXPECT_EQ(entered(), (Names{"2.5", "2.5"}));
}

// The service list with the keyboard looks otherwise than without: its
// selected row, the fixed name column included.
TEST_F(FirebirdWindowKeyboard, TheServiceListShowsTheFocus) {
    TFormFirebird& form = Start();
    ASSERT_TRUE(Tree().currentIndex().isValid());
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.btFBSysClientInstall->setFocus(Qt::TabFocusReason);
    const QColor without[] = {SelectedRowColour(0), SelectedRowColour(3)};
    testsupport::PressKey(form.btFBSysClientInstall, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.VST);
    const QColor with[] = {SelectedRowColour(0), SelectedRowColour(3)};
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_NE(with[i], without[i]);
    }
    // Without the focus the name column looks as the rest of the row.
    EXPECT_EQ(without[0], without[1]);
    testsupport::GrabToPng(&form, "firebird_window_service_list_focused");
    testsupport::PressKey(form.VST, Qt::Key_Tab);
    EXPECT_EQ(SelectedRowColour(3), without[1]);
}
