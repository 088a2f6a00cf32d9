// The message windows: the text cut to ten lines, the picture of the kind,
// the fold-out details, and the routing of ShowInfMessage and
// ShowInfMessageDetail once the windows are their handler.
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokSkinManager.h"
#include "framework/controls/TvokSkinProvider.h"
#include "framework/controls/VokValue.h"
#include "framework/dialogs/InfMessageWindows.h"
#include "framework/dialogs/TInfMessageDetailForm.h"
#include "framework/dialogs/TInfMessageForm.h"
#include "framework/qt/ModalHooks.h"
#include "framework/system/FuncsSkin.h"
#include "framework/system/T_Appl.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

std::string Lines(int breaks, const std::string& tail = "") {
    std::string s;
    for (int i = 1; i <= breaks; ++i)
        s += "строка " + std::to_string(i) + "\r\n";
    return s + tail;
}

struct CutCase {
    const char* name;
    std::string text;
    std::string shown;
    bool copyButton;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class MessageText : public testing::TestWithParam<CutCase> {};

} // namespace

TEST_P(MessageText, ShownUpToTheTenthBreak) {
    TInfMessageForm form;
    form.SetText(GetParam().text);
    EXPECT_EQ(form.ShownText(), GetParam().shown);
    EXPECT_EQ(form.Text(), GetParam().text);
    EXPECT_EQ(!form.btCopyText->isHidden(), GetParam().copyButton);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageText,
    testing::Values(CutCase{"Empty", "", "", false}, CutCase{"NineBreaks", Lines(9, "конец"), Lines(9, "конец"), false},
                    // The shown text ends right after the CR of the tenth break.
                    CutCase{"TenBreaks", Lines(10, "хвост"), Lines(9) + "строка 10\r...", true},
                    CutCase{"TenBreaksAndNothingAfter", Lines(10), Lines(9) + "строка 10\r...", true},
                    CutCase{"Twelve", Lines(12), Lines(9) + "строка 10\r...", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfMessageForm, CopyButtonCopiesTheWholeText) {
    TInfMessageForm form;
    form.SetText(Lines(14, "последняя"));
    form.btCopyText->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Lines(14, "последняя"));
}

TEST(InfMessageForm, PictureOfTheKind) {
    const struct {
        TMsgDlgType kind;
        int picture;
    } cases[] = {{TMsgDlgType::mtWarning, 0},
                 {TMsgDlgType::mtConfirmation, 1},
                 {TMsgDlgType::mtInformation, 2},
                 {TMsgDlgType::mtError, 3}};
    for (const auto& c : cases) {
        TInfMessageForm form;
        form.SetDlgType(c.kind);
        EXPECT_EQ(form.PictureIndex(), c.picture);
        EXPECT_FALSE(form.Image1->isHidden());
        EXPECT_FALSE(form.Image1->pixmap().isNull());
    }
    // A custom message: no picture, the text in its place, its width kept.
    TInfMessageForm form;
    form.SetDlgType(TMsgDlgType::mtCustom);
    EXPECT_TRUE(form.Image1->isHidden());
    EXPECT_EQ(form.Label1->x(), form.Image1->x());
    EXPECT_EQ(form.Label1->width(), TInfMessageForm::kLabelWidth);
}

TEST(InfMessageForm, OkSitsCentredUnderTheTextAndTheWindowFitsIt) {
    TInfMessageForm form;
    form.SetText(Lines(3, "текст"));
    form.show();
    EXPECT_EQ(form.btOk->x(), form.Label1->x() + (form.Label1->width() - form.btOk->width()) / 2);
    EXPECT_EQ(form.height(), form.Label1->y() + form.Label1->height() + form.btOk->height() + 72);
    EXPECT_LE(form.Label1->y() + form.Label1->height(), form.btOk->y());
    EXPECT_EQ(form.btOk->y() + form.btOk->height(), form.height() - 12);
    form.close();
}

// A message is plain text: what in it looks like markup (a service's name, a
// path, a server's answer) shows as written, in both windows.
TEST(InfMessageWindows, MarkupInTheTextShowsAsWritten) {
    const std::string texts[] = {
        "<img src=\"/tmp/dbc-picture.png\"> не найдена",
        "Служба <a href=\"http://example.invalid/\">ссылка</a> не запущена.",
        "<b>жирный</b>\r\n<font size=\"7\">крупный</font>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TInfMessageForm form;
        form.SetText(text);
        EXPECT_EQ(form.Label1->textFormat(), Qt::PlainText);
        EXPECT_EQ(form.Label1->text(), vok::WithLineBreaks(text));
        TInfMessageDetailForm detail;
        detail.SetText(text);
        EXPECT_EQ(detail.lbInfo->textFormat(), Qt::PlainText);
        EXPECT_EQ(detail.lbInfo->text(), vok::WithLineBreaks(text));
    }
}

namespace {

std::string Words(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i)
        s += "слово" + std::to_string(i) + " ";
    return s;
}

// Lines of many words each, CR LF between them.
std::string WordLines(int lines, int words) {
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += (i > 0 ? "\r\n" : "") + Words(words);
    return s;
}

struct LongCase {
    const char* name;
    std::string text;
    bool cut; // shortened to fit, with "..."
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongMessage : public testing::TestWithParam<LongCase> {};

} // namespace

// However its lines wrap, the window keeps to the screen with "Ок" in it;
// what does not show is left to the copy button.
TEST_P(LongMessage, TheWindowKeepsToTheScreenAndLeavesTheRestToTheCopyButton) {
    const std::string& text = GetParam().text;
    TInfMessageForm form;
    form.SetText(text);
    form.show();

    const QRect screen = form.screen()->availableGeometry();
    EXPECT_LE(form.frameGeometry().height(), screen.height());
    EXPECT_TRUE(form.btOk->isVisible());
    EXPECT_TRUE(form.rect().contains(form.btOk->geometry()));
    EXPECT_LE(form.Label1->y() + form.Label1->height(), form.btOk->y());
    EXPECT_FALSE(form.btCopyText->isHidden());
    EXPECT_EQ(form.Text(), text);
    const std::string& shown = form.ShownText();
    if (GetParam().cut) {
        ASSERT_TRUE(shown.ends_with("...")) << shown;
        EXPECT_TRUE(text.starts_with(shown.substr(0, shown.size() - 3))) << shown;
        EXPECT_TRUE(QString::fromStdString(shown).isValidUtf16()); // cut at a character
    } else {
        EXPECT_EQ(shown, text);
    }
    EXPECT_EQ(form.Label1->text(), vok::WithLineBreaks(shown));
    form.btCopyText->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);
    form.close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongMessage,
    testing::Values(LongCase{"OneLongLine", Words(400), true},
                    LongCase{"TenWrappedLines", WordLines(10, 60), true},
                    // A word wider than the text wraps nowhere: shown whole, cut at the side.
                    LongCase{"ALongPath", "Не найден файл /opt/" + std::string(300, 'a') + "/firebird.conf", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both windows take the message skin when built: the skin draws the frame,
// and they fade in exactly when the Windows is not old (this test machine,
// seeded as a current Windows, is not).
TEST(InfMessageWindows, SkinSetUpWhenBuilt) {
    ASSERT_FALSE(IsOldWindows());
    TInfMessageForm form;
    TInfMessageDetailForm detail;
    for (const TvokSkinProvider* provider : {form.sSkinProvider, detail.sSkinProvider}) {
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->SkinSection, "FORM");
        EXPECT_TRUE(provider->DrawNonClientArea);
        EXPECT_TRUE(provider->ShowTitleIcon); // both have the system menu
        EXPECT_FALSE(provider->ShowMainCaption);
        EXPECT_EQ(provider->AllowAnimation, !IsOldWindows());
    }
    EXPECT_EQ(TvokSkinManager::MenuItemMinHeight(), form.sSkinProvider->ScaleValue(32));
    // Shown, the window fades in.
    form.show();
    const auto* fade = form.sSkinProvider->findChild<QPropertyAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->propertyName(), "windowOpacity");
    form.close();
}

TEST(InfMessageDetailForm, FoldingTwiceGivesTheSameWindow) {
    TInfMessageDetailForm form;
    form.SetText("Не удалось открыть страницу");
    form.SetTextDetail("Подробности\r\nвторая строка");
    form.show();
    const int folded = form.height();
    EXPECT_TRUE(form.mmInfo->isHidden());
    EXPECT_EQ(form.btInfo->text(), "Подробнее ↓");
    EXPECT_EQ(form.btOk->y(), form.lbInfo->y() + form.lbInfo->height() + 15);

    form.btInfo->click();
    EXPECT_FALSE(form.mmInfo->isHidden());
    EXPECT_EQ(form.btInfo->text(), "Подробнее ↑");
    EXPECT_EQ(form.mmInfo->GetVokVal().toString(), "Подробности\r\nвторая строка");
    EXPECT_EQ(form.btOk->y(), form.mmInfo->y() + form.mmInfo->height() + 15);
    EXPECT_EQ(form.height(), folded + form.mmInfo->height() + 15);
    form.btInfo->click();
    form.btInfo->click();
    form.btInfo->click();
    EXPECT_EQ(form.height(), folded);
    EXPECT_EQ(form.btInfo->text(), "Подробнее ↓");
    // Escape folds too; it does not close the window.
    testsupport::PressKey(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.mmInfo->isHidden());
    EXPECT_TRUE(form.isVisible());
    testsupport::GrabToPng(&form, "message_detail");
    form.close();
}

TEST(InfMessageDetailForm, ButtonsAndTheCustomKind) {
    TInfMessageDetailForm form;
    form.SetText("Текст");
    form.show();
    EXPECT_EQ(form.btOk->x(), 230);
    EXPECT_EQ(form.PictureIndex(), 0); // a warning until told otherwise
    form.SetModalResult(true);
    form.FormLayout();
    EXPECT_EQ(form.btOk->x(), 5);
    EXPECT_EQ(form.btCancel->x(), 230);
    EXPECT_EQ(form.btCancel->y(), form.btOk->y());
    EXPECT_EQ(form.btInfo->y(), form.btOk->y());

    form.SetDlgType(TMsgDlgType::mtCustom);
    EXPECT_TRUE(form.Image1->isHidden());
    EXPECT_EQ(form.lbInfo->x(), form.Image1->x());
    EXPECT_EQ(form.lbInfo->width(), TInfMessageDetailForm::kClientWidth - 20);
    form.close();
}

// Enter answers the window's default button, "Ок", wherever the focus is but
// on another button: a focused button answers Enter itself.
TEST(InfMessageDetailForm, EnterPressesOkOrTheFocusedButton) {
    TInfMessageDetailForm form;
    form.SetText("Текст");
    form.SetTextDetail("Подробности");
    form.show();
    form.btInfo->setFocus();
    testsupport::PressKey(form.btInfo, Qt::Key_Return);
    EXPECT_FALSE(form.mmInfo->isHidden()); // folded out, still open
    EXPECT_TRUE(form.isVisible());
    form.mmInfo->setFocus();
    testsupport::PressKey(form.mmInfo, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

namespace {

// The windows registered as the handler; each window a message makes is
// looked at in place of its modal loop.
class MessageWindows : public testing::Test {
protected:
    void SetUp() override {
        T_Appl::SetApplicationTitle("Тован Конвертор БД");
        InstallInfMessageWindows();
        ModalHooks::SetDialogRunner([this](QDialog& dialog) {
            onMainThread.push_back(QThread::currentThread() == QApplication::instance()->thread());
            if (auto* f = qobject_cast<TInfMessageForm*>(&dialog)) {
                shown.push_back("message: " + f->Text());
                picture = f->PictureIndex();
            } else if (auto* d = qobject_cast<TInfMessageDetailForm*>(&dialog)) {
                shown.push_back("detail: " + d->lbInfo->text().toStdString() + " | " +
                                d->mmInfo->GetVokVal().toString());
                picture = d->PictureIndex();
            }
            captions.push_back(dialog.windowTitle().toStdString());
            return static_cast<int>(QDialog::Accepted);
        });
    }
    void TearDown() override {
        ModalHooks::SetDialogRunner({});
        SetInfMessageHandler({});
    }

    std::vector<std::string> shown;
    std::vector<std::string> captions;
    std::vector<bool> onMainThread;
    int picture = -2;
};

} // namespace

TEST_F(MessageWindows, EachCallShowsItsWindow) {
    ShowInfMessage("Страница не загружена", TMsgDlgType::mtError, 0x0000FF);
    EXPECT_EQ(picture, 3);
    const std::string db = "violation of FOREIGN KEY constraint \"FK_1\" on table \"T\"";
    ShowInfMessage(db); // letter case counts: no detail window
    ShowInfMessage("Violation of FOREIGN KEY constraint \"FK_1\" on table \"T\"", TMsgDlgType::mtWarning);
    ShowInfMessageDetail("A<br>B", "подробно");
    ShowInfMessageDetail("A<BR>B", "");
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "message: Страница не загружена",
                         "message: " + db,
                         "detail: Выбранный элемент используется и удалить его нельзя. | Violation of FOREIGN KEY "
                         "constraint \"FK_1\" on table \"T\"",
                         "detail: A\n\nB | подробно", // "<br>" became LF CR
                         "detail: A<BR>B | ",
                     }));
    EXPECT_EQ(captions, std::vector<std::string>(5, "Тован Конвертор БД"));
}

// The window with details shows a warning unless its caller names the kind.
TEST_F(MessageWindows, TheDetailWindowShowsThePictureOfItsKind) {
    ShowInfMessageDetail("Текст", "");
    EXPECT_EQ(picture, 0);
    for (const auto& [kind, index] : {std::pair{TMsgDlgType::mtInformation, 2}, std::pair{TMsgDlgType::mtError, 3},
                                      std::pair{TMsgDlgType::mtWarning, 0}}) {
        ShowInfMessageDetail("Текст", "", kind);
        EXPECT_EQ(picture, index);
    }
}

TEST_F(MessageWindows, AWorkerThreadsMessageIsShownOnTheMainThread) {
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
        ShowInfMessage("из потока");
        done = true;
        QMetaObject::invokeMethod(&loop, [&] { loop.quit(); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(20000, &loop, [&] {
        ADD_FAILURE() << "the message never came";
        loop.quit();
    });
    loop.exec();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(shown, std::vector<std::string>{"message: из потока"});
    EXPECT_EQ(onMainThread, std::vector<bool>{true});
}
