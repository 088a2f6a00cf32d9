// The Firebird window on a real X display, pictured for a person to look at
// (build/screenshots/): a service disabled since the program read the list
// shows disabled and offers no start, and an installation that failed says
// why in the message window over it.
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/dialogs/InfMessageWindows.h"
#include "framework/dialogs/TInfMessageForm.h"
#include "tests/converter/ui/FormFirebirdFixture.h"
#include "tests/support/ScopedHttpSettings.h"

#include <QAction>

using namespace testsupport;
using T = TJclServiceStartType;

namespace {

class FormFirebirdX11Test : public FormFirebirdFixture<> {};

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
    InstallInfMessageWindows();
    // The message window is shown as it is, pictured over the window and closed.
    std::string told;
    ModalHooks::SetDialogRunner([&](QDialog& dialog) {
        auto* message = qobject_cast<TInfMessageForm*>(&dialog);
        if (message == nullptr) {
            ADD_FAILURE() << "not a message window: " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        told = message->ShownText();
        GrabWindowsToPng({&form, &dialog}, "firebird_window_install_failed_x11");
        dialog.accept();
        return int(QDialog::Accepted);
    });

    form.ActFirebirdInstall->trigger();

    EXPECT_TRUE(told.starts_with("Firebird 3 не установлен.\r\nНеудача при закачке файла ")) << told;
    EXPECT_NE(told.find(", отсутствует CRC32 файл на сервере, ошибка: не удалось подключиться к серверу "),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("\r\nКлиент Firebird 3 не установлен.\r\n"), std::string::npos) << told;
    EXPECT_TRUE(form.ActFirebirdInstall->isEnabled());
    EXPECT_EQ(form.lbFBClientVer->text(), "Требуется установка");
}
