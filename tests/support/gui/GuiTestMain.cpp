// main() of the GUI tests: one QApplication for all cases, the program's look
// and hint windows, and a guard that turns any modal question a test did not answer into a
// failure instead of a window that waits for a user.
#include "framework/controls/TvokSkinManager.h"
#include "framework/dialogs/Hints.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ModalGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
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
    QApplication app(argc, argv);
    ControlsUnitStart(app);
    HintsUnit hints;
    ModalGuard guard;
    app.installEventFilter(&guard);
    testsupport::InstallModalGuards();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
