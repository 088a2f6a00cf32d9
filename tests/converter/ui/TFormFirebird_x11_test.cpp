// The Firebird window on a real X display, pictured for a person to look at
// (build/screenshots/): a service disabled since the program read the list
// shows disabled and offers no start, an installation that failed says why
// in the message window over it, and a message naming a long service name
// from outside keeps to the screen.
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/dialogs/InfMessageWindows.h"
#include "framework/dialogs/TInfMessageForm.h"
#include "framework/text/Escape.h"
#include "tests/converter/ui/FormFirebirdFixture.h"
#include "tests/support/ScopedHttpSettings.h"

#include <QAction>
#include <QScreen>
#include <functional>

using namespace testsupport;
using T = TJclServiceStartType;

namespace {

class FormFirebirdX11Test : public FormFirebirdFixture<> {
protected:
    // The window's messages go to the message windows; each is shown as it
    // is, looked at, pictured over the window and closed.
    void ShowMessages(const std::string& screenshot, std::function<void(TInfMessageForm&)> look) {
        InstallInfMessageWindows();
        ModalHooks::SetDialogRunner([this, screenshot, look](QDialog& dialog) {
            auto* message = qobject_cast<TInfMessageForm*>(&dialog);
            if (message == nullptr) {
                ADD_FAILURE() << "not a message window: " << dialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            look(*message);
            GrabWindowsToPng({form_.get(), &dialog}, screenshot);
            dialog.accept();
            return int(QDialog::Accepted);
        });
    }
};

} // namespace

TEST_F(FormFirebirdX11Test, AServiceDisabledSinceTheListWasReadShowsDisabled) {
    RegisterThree();
    MakeParam();
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV3vok", T::sstDisabled));
    TFormFirebird& form = Open();
    Tree().SetFocusedNode(NodeOf("FirebirdServerV3vok"));

    EXPECT_EQ(Tree().GetText(NodeOf("FirebirdServerV3vok"), 2), "Отключена");
    EXPECT_EQ(form.ComboBoxServiceStartType->text(), "Отключена");
    EXPECT_EQ(form.EditServiceState->text(), "Остановлена");
    EXPECT_FALSE(form.ActFirebirdStart->isEnabled());
    GrabToPng(&form, "firebird_window_disabled_service_x11");
}

TEST_F(FormFirebirdX11Test, AFailedInstallationSaysWhyInAMessageWindow) {
    ScopedHttpSettings unreachable; // the download host on a closed loopback port
    MakeParam();
    List().IsMsAdmin = true;
    TFormFirebird& form = Open();
    ASSERT_TRUE(form.ActFirebirdInstall->isEnabled());
    Answer(QMessageBox::Yes);
    std::string told;
    ShowMessages("firebird_window_install_failed_x11",
                 [&told](TInfMessageForm& message) { told = message.ShownText(); });

    form.ActFirebirdInstall->trigger();

    EXPECT_TRUE(told.starts_with("Firebird 3 не установлен.\r\nНеудача при закачке файла ")) << told;
    EXPECT_NE(told.find(", отсутствует CRC32 файл на сервере, ошибка: не удалось подключиться к серверу "),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("\r\nКлиент Firebird 3 не установлен.\r\n"), std::string::npos) << told;
    EXPECT_TRUE(form.ActFirebirdInstall->isEnabled());
    EXPECT_EQ(form.lbFBClientVer->text(), "Требуется установка");
}

// A start refused for a service whose display name is long, looks like
// markup and holds line breaks: the message window keeps to the screen with
// "Ок" on it, shows the name as written and on one line, and leaves what
// does not fit to its copy button.
TEST_F(FormFirebirdX11Test, AMessageNamingAnOutsideNameKeepsToTheScreen) {
    std::string name = "Firebird <img src=\"/tmp/dbc-picture.png\"> <a href=\"http://example.invalid/\">ссылка</a> "
                       "<b>жирный</b>\r\nСлужба запущена.\u2028";
    for (int i = 0; i < 60; ++i)
        name += "очень длинное имя службы ";
    Register("V3vok", "opt/Firebird/Firebird_3_x64/", "3.0.7.33374", "3053", T::sstDemand, name);
    MakeParam();
    TFormFirebird& form = Open();
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerV3vok", T::sstDisabled)); // refused at once
    Answer(QMessageBox::Yes);
    bool shown = false;
    ShowMessages("firebird_window_outside_name_x11", [&](TInfMessageForm& message) {
        shown = true;
        const QRect screen = message.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(message.frameGeometry()))
            << message.frameGeometry().height() << " px high on a screen of " << screen.height();
        EXPECT_TRUE(message.btOk->isVisible());
        EXPECT_TRUE(screen.contains(QRect(message.btOk->mapToGlobal(QPoint()), message.btOk->size())));
        EXPECT_FALSE(message.btCopyText->isHidden());
        EXPECT_EQ(message.Label1->textFormat(), Qt::PlainText);
        const std::string shownName = text::OneLine(List().Item(0)->DisplayName);
        EXPECT_TRUE(message.Text().starts_with("Служба " + shownName + " не запущена.\r\n")) << message.Text();
    });

    form.ActFirebirdStart->trigger();

    EXPECT_TRUE(shown);
}
