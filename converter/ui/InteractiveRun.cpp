#include "converter/ui/InteractiveRun.h"

#include "converter/ui/TFormDBConvertor.h"
#include "framework/controls/TvokSkinManager.h"
#include "framework/dialogs/Hints.h"
#include "framework/dialogs/InfMessageWindows.h"
#include "framework/dialogs/QtTranslations.h"
#include "framework/dialogs/TFormHelp.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace interactive {

namespace {

bool HasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Qt ends the process when it finds no display; the program says why instead.
bool CanShowWindows() { return HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY") || HasEnv("QT_QPA_PLATFORM"); }

} // namespace

int Run(int& argc, char** argv, const std::string& interrupted) {
    if (!CanShowWindows()) {
        const char* text = "Error: interactive.Run: нет дисплея для окна программы; без окна: /RUN";
        WriteLog(text);
        std::fprintf(stderr, "%s\n", text);
        return kExitNoDisplay;
    }
    QApplication app(argc, argv);
    InstallQtTranslations(app); // Qt's own buttons and dialogs in Russian too
    ControlsUnitStart(app);
    HintsUnit hints;
    InstallInfMessageWindows();
    if (!interrupted.empty())
        ShowInfMessageDetail("Прерванная операция завершена при запуске программы", interrupted);
    TFormDBConvertor::FormOpen();
    TFormHelp::FormFree(); // its browser goes before the application
    SetInfMessageHandler({}); // the windows go with the application
    return 0;
}

} // namespace interactive
