// main() of the GUI tests: one QApplication for all cases, the program's look
// and hint windows, a guard that turns any modal question a test did not
// answer into a failure instead of a window that waits for a user, and a
// machine of the process's own (the message windows read the Windows version
// from its registry) unless the run names one.
#include "framework/controls/TvokSkinManager.h"
#include "framework/dialogs/Hints.h"
#include "framework/dialogs/TFormHelp.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ModalGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !testsupport::RealModalWindowsAllowed())
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal()) {
                ADD_FAILURE() << "a modal dialog opened: " << dialog->windowTitle().toStdString();
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    // CTest sets the offscreen platform; a run by hand without a display gets it too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<testsupport::TempDir> machine;
    if (qEnvironmentVariableIsEmpty("TOVAN_MACHINE_ROOT")) {
        machine = std::make_unique<testsupport::TempDir>();
        ::setenv("TOVAN_MACHINE_ROOT", machine->path().c_str(), 1);
    }
    QApplication app(argc, argv);
    ControlsUnitStart(app);
    HintsUnit hints;
    ModalGuard guard;
    app.installEventFilter(&guard);
    testsupport::InstallModalGuards();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    TFormHelp::FormFree(); // its browser goes before the application
    return result;
}
