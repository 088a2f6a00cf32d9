// Pictures for a person to look at: a window with the controls, its combo box
// dropped down, a lookup combo box dropped down with two extra columns under
// a header, the two hints, the loading frame at 42 %, and the help window
// with two documents. Written to <build>/screenshots/.
#include "framework/controls/TArcPreloader.h"
#include "framework/controls/TLoadingFrame.h"
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokFilenameEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokLookupCombobox.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokPanel.h"
#include "framework/controls/TvokPopupForm.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/dialogs/Hints.h"
#include "framework/dialogs/TFormHelp.h"
#include "tests/framework/controls/MemoryDataSet.h"
#include "tests/support/BrowserRuntime.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QWebEngineView>
#include "framework/controls/TVokChromium.h"
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Builds one window used by two tests; combo and tree are kept so the tests can reach them after
// construction, while every widget is parented to window and goes with it.
struct ControlsWindow {
    QWidget window;
    TvokComboBox* combo;
    TVirtualSearchStringTree* tree;

    // The form of edits, combo box, radio group, memo and button sits on a panel on the left; the
    // tree is added to the same row on the right with stretch 1, so it takes the width the form
    // does not need.
    ControlsWindow() {
        window.setWindowTitle("Конвертор базы данных");
        auto* outer = new QHBoxLayout(&window);
        auto* panel = new TvokPanel(&window);
        outer->addWidget(panel);
        auto* form = new QFormLayout(panel);
        auto* alias = new TvokEdit(panel);
        alias->SetVokVal("OFFICE");
        form->addRow(new TvokLabel("Псевдоним БД:", panel), alias);
        auto* file = new TvokFilenameEdit(panel);
        file->SetVokVal("/srv/Tovan/База данных/office.fdb");
        form->addRow(new TvokLabel("Файл БД:", panel), file);
        combo = new TvokComboBox(panel);
        combo->SetItems({"Автоматически", "Вручную", "Отключена"});
        combo->SetVokVal("Вручную");
        form->addRow(new TvokLabel("Тип запуска:", panel), combo);
        auto* group = new TvokRadioGroup(panel);
        group->setTitle("Версия Firebird");
        group->SetItems({"Firebird 2.5", "Firebird 3", "Firebird 4"});
        group->SetVokVal(1);
        form->addRow(group);
        auto* memo = new TvokMemo(panel);
        memo->SetVokVal("12.05.2024 10:15:02 1. Проверка базы данных\r\n12.05.2024 10:15:09 2. Копия базы данных");
        form->addRow(memo);
        form->addRow(new TvokButton("Конвертация БД", panel));

        // Three columns, 180, 80 and 60 pixels wide (320 in all), with a 22-pixel footer whose
        // text shows only under the third column.
        tree = new TVirtualSearchStringTree(&window);
        for (const char* caption : {"Сервис", "Версия", "Порт"})
            tree->Header().Columns().Add()->SetText(QString::fromUtf8(caption));
        tree->Header().Columns().Items(0)->SetWidth(180);
        tree->Header().Columns().Items(1)->SetWidth(80);
        tree->Header().Columns().Items(2)->SetWidth(60);
        tree->Header().Columns().Items(2)->SetFooterText("3 шт.");
        tree->Header().SetFooterHeight(22);
        tree->Header().SetShowFooter(true);
        // Each row gives the three column texts of one node, appended in column order.
        const char* rows[][3] = {{"FirebirdServerDefaultInstance", "3.0.10", "3050"},
                                 {"FirebirdServerV3vok", "3.0.10", "3053"},
                                 {"FirebirdServerV4vok", "4.0.2", "3054"}};
        for (auto& r : rows)
            tree->AddChild()->Texts << r[0] << r[1] << r[2];
        outer->addWidget(tree, 1);
        window.resize(820, 420);
    }
};

// A null image means the PNG was not written or could not be read; the width check over 100 fails
// on a grab that came out nearly empty; the printed path tells the person where to look.
void ExpectPicture(const std::string& path) {
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull()) << path;
    EXPECT_GT(image.width(), 100);
    std::cout << "screenshot: " << path << std::endl;
}

} // namespace

TEST(Screenshots, WindowWithControls) {
    ControlsWindow w;
    w.window.show();
    w.window.activateWindow();
    // keyClicks and the focus calls need the window active, not merely exposed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.tree->setFocus();
    // Focuses the first node, then types "v4" into the tree, so the picture shows the tree after
    // those keystrokes.
    w.tree->SetFocusedNode(w.tree->AllNodes()[0]);
    QTest::keyClicks(w.tree, "v4");
    ExpectPicture(testsupport::GrabToPng(&w.window, "controls"));

    // The combo's text is cleared, then "В" is typed; the test asserts that a popup form exists
    // before grabbing it as a picture of its own.
    w.combo->setFocus();
    w.combo->clear();
    testsupport::TypeText(w.combo, "В");
    ASSERT_TRUE(w.combo->PopupForm());
    ExpectPicture(testsupport::GrabToPng(w.combo->PopupForm(), "combo_popup"));
}

TEST(Screenshots, LookupComboDroppedDown) {
    QWidget window;
    window.setWindowTitle("Конвертор базы данных");
    auto* form = new QFormLayout(&window);
    auto* lookup = new TvokLookupCombobox(&window);
    lookup->setFixedWidth(404);
    form->addRow(new TvokLabel("Товар:", &window), lookup);
    std::vector<std::vector<text::Variant>> rows;
    // 24 rows with id, name, code and price; for i = 5 the code is "100005".substr(1), giving
    // "Т-00005", and since i % 97 is i here the price is (5 + 1) * 10.5 = 63.
    for (int i = 1; i <= 24; ++i)
        rows.push_back({i, "Товар №" + std::to_string(i) + " «Ёлочка»", "Т-" + std::to_string(100000 + i).substr(1),
                        (i % 97 + 1) * 10.5});
    MemoryDataSet goods({"GOODS_ID", "NAME", "CODE", "PRICE"}, rows);
    // GOODS_ID is the key, and NAME, CODE and PRICE fill the three columns whose widths and
    // captions come from the JSON: 220 + 90 + 70 = 380 pixels.
    lookup->FillPopupTree(goods, "GOODS_ID", "NAME;CODE;PRICE",
                          R"([{"Width":220,"Caption":"Наименование"},{"Width":90,"Caption":"Код"},)"
                          R"({"Width":70,"Caption":"Цена"}])");
    // Value 5 is the GOODS_ID of the fifth row.
    lookup->SetVokVal(5);
    window.move(60, 60);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    lookup->DropDown();
    ASSERT_TRUE(lookup->DroppedDown());
    // Lets pending events run after the drop-down, before the column count is checked and the
    // window and popup are grabbed together.
    QApplication::processEvents();
    ASSERT_EQ(lookup->PopupForm()->Tree()->Header().Columns().Count(), 3);
    ExpectPicture(testsupport::GrabWindowsToPng({&window, lookup->PopupForm()}, "lookup_combo_popup"));
    lookup->CloseUp();
}

TEST(Screenshots, ErrorAndHelperHints) {
    QWidget window;
    window.setWindowTitle("Конвертор базы данных");
    auto* form = new QFormLayout(&window);
    auto* file = new TvokEdit(&window);
    file->SetVokVal("/srv/Tovan/База данных/office.fdb");
    form->addRow(new TvokLabel("Файл БД:", &window), file);
    // Each 52-pixel spacer leaves room under an edit for its 40-pixel-high hint.
    form->addItem(new QSpacerItem(0, 52));
    auto* port = new TvokEdit(&window);
    port->SetVokVal("3050");
    form->addRow(new TvokLabel("Порт:", &window), port);
    form->addItem(new QSpacerItem(0, 52));
    window.setGeometry(60, 60, 460, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A rect of the given size placed in global coordinates 2 pixels below the widget's
    // bottom-left corner.
    const auto under = [](QWidget* w, int width, int height) {
        return QRect(w->mapToGlobal(QPoint(0, w->height() + 2)), QSize(width, height));
    };
    ErrorHintWindow->ActivateHint(under(file, 300, 40), "Файл базы данных не найден: /srv/Tovan/База данных/office.fdb");
    HelperHintWindow->ActivateHint(under(port, 300, 40), "Порт 3050 занят службой Firebird; выберите 3053 & далее");
    // Both hint windows are global objects; they are grabbed with the window and then cancelled so
    // they are not left showing.
    ExpectPicture(testsupport::GrabWindowsToPng({&window, ErrorHintWindow, HelperHintWindow}, "hints"));
    ErrorHintWindow->CancelHint();
    HelperHintWindow->CancelHint();
}

TEST(Screenshots, LoadingFrameAt42Percent) {
    ControlsWindow w;
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // The clock reads an hour ahead only while the frame is created, and is set back to the real
    // clock right after.
    TLoadingFrame::Now = [] { return TLoadingFrame::Clock::now() + std::chrono::hours(1); };
    std::unique_ptr<TLoadingFrame> frame(
        TLoadingFrame::CreateSingle(&w.window, false, "Скачивание firebird_3_client.zip", false));
    TLoadingFrame::Now = [] { return TLoadingFrame::Clock::now(); };
    bool cancel = false;
    // The first call reports 1000 of 1000; before the last call ivSize is set to 100 and
    // dvShowTime is reset, and that call then reports 42 of 100, which the caption must show as
    // "42%".
    frame->myhttpOnProgress(nullptr, 1000, 1000, cancel);
    frame->myhttpOnProgress(nullptr, 100, 42, cancel);
    frame->ivSize = 100;
    frame->dvShowTime = {};
    frame->myhttpOnProgress(nullptr, 100, 42, cancel);
    ASSERT_EQ(frame->sArcPreloader1->Caption(), "42%");
    ExpectPicture(testsupport::GrabToPng(&w.window, "loading_frame_42"));
}

class HelpScreenshot : public LogFixture {
protected:
    // The help form is freed before the log fixture tears down, so each test starts without a help
    // window.
    void TearDown() override {
        TFormHelp::FormFree();
        LogFixture::TearDown();
    }
};

// The help window on a page of a loopback server, its two documents in the tree.
TEST_F(HelpScreenshot, HelpWindowWithTwoDocuments) {
    testsupport::InstallBrowserRuntime(layout_.programDir);
    testsupport::TestHttpServer http;
    // Only this path is scripted on the server; the other document's address has no script.
    http.Script("/dba_TFormFirebird",
                testsupport::HttpScript()
                    .Body("<html><head><title>Настройка Firebird</title></head><body style='font-family:sans-serif'>"
                          "<h2>Настройка Firebird</h2><p>Окно показывает службы Firebird этого компьютера: "
                          "их состояние, тип запуска, версию и порт.</p><ul><li>Запустить и остановить службу;</li>"
                          "<li>изменить порт и тип запуска;</li><li>установить сервер или клиент Firebird.</li></ul>"
                          "</body></html>")
                    .ContentType("text/html; charset=utf-8"));
    T_Help list(T_Help::kLevelEverybody);
    list.Add("Конвертор базы данных", http.Url() + "/dba_TFormDBConvertor", "", false, 3);
    // This entry is flagged true, and the wait below is for its title, so it is the page expected
    // to be shown.
    list.Add("<b>Настройка</b> Firebird", http.Url() + "/dba_TFormFirebird", "", true, 3);
    TFormHelp::FormOpen(&list);
    TFormHelp* form = TFormHelp::FormHelp();
    ASSERT_NE(form, nullptr);
    QWebEngineView* view = form->rChromium->Browser();
    ASSERT_NE(view, nullptr);
    // The page is drawn some time after it loaded: wait for ink on it.
    const auto drawn = [&] {
        const QImage image = view->grab().toImage();
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    // Waits in 50 ms steps, at most 600 of them (30 s), until the title matches and ink is seen;
    // the two checks after the loop report which one never came.
    for (int i = 0; i < 600 && !(view->title() == "Настройка Firebird" && drawn()); ++i)
        QTest::qWait(50);
    EXPECT_EQ(view->title(), "Настройка Firebird");
    EXPECT_TRUE(drawn());
    ExpectPicture(testsupport::GrabToPng(form, "help_window"));
}
