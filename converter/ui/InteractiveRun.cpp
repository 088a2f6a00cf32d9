#include "converter/ui/InteractiveRun.h"

#include "converter/ui/TFormDBConvertor.h"
#include "framework/controls/TvokSkinManager.h"
#include "framework/dialogs/Hints.h"
#include "framework/dialogs/InfMessageWindows.h"
#include "framework/dialogs/QtTranslations.h"
#include "framework/dialogs/TFormHelp.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/platform/TopWindows.h"
#include "framework/text/Escape.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace interactive {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// A Wayland compositor's socket, and Qt's plugin to speak to it.
bool WaylandAnswers() {
    const std::string display = Env("WAYLAND_DISPLAY");
    if (display.empty())
        return false;
    const std::string socket = display.front() == '/' ? display : Env("XDG_RUNTIME_DIR") + "/" + display;
    std::error_code ec;
    if (!std::filesystem::is_socket(socket, ec))
        return false;
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (!QDir(folder + QStringLiteral("/platforms")).entryList({QStringLiteral("*qwayland*")}).isEmpty())
            return true;
    return false;
}

// The platforms Qt tries in turn, without their options: QT_QPA_PLATFORM
// ("wayland;xcb", each maybe with ":options"), else Wayland when it is
// there, then X11.
std::vector<std::string> QtPlatforms() {
    const std::string asked = Env("QT_QPA_PLATFORM");
    if (asked.empty())
        return {"wayland", "xcb"};
    std::vector<std::string> names;
    for (size_t from = 0;;) {
        const size_t end = asked.find(';', from);
        const std::string item = asked.substr(from, end == std::string::npos ? end : end - from);
        names.push_back(item.substr(0, item.find(':')));
        if (end == std::string::npos)
            return names;
        from = end + 1;
    }
}

// Qt aborts the program, without a word in its log, when no platform it
// tries can start: the displays are opened here first. X11 and Wayland are
// judged here, any other platform (offscreen, ...) is Qt's to judge. The
// reason when nothing can show a window, else empty.
std::string NoDisplayReason() {
    bool x11 = false;
    for (const std::string& name : QtPlatforms()) {
        if (name == "xcb") {
            x11 = true;
            if (platform::X11DisplayAnswers())
                return {};
        } else if (name.starts_with("wayland")) {
            if (WaylandAnswers())
                return {};
        } else if (!name.empty()) {
            return {};
        }
    }
    const std::string display = Env("DISPLAY");
    if (!x11 || display.empty())
        return "нет дисплея для окна программы";
    return "дисплей " + text::OneLine(display) + " (DISPLAY) не открывается, окно программы показать негде";
}

TMsgDlgType KindOf(InterruptedRun::Outcome outcome) {
    switch (outcome) {
    case InterruptedRun::Outcome::kCompleted:
        return TMsgDlgType::mtInformation;
    case InterruptedRun::Outcome::kNotYet:
        return TMsgDlgType::mtWarning;
    default:
        return TMsgDlgType::mtError;
    }
}

} // namespace

void ShowInterruptedRun(const InterruptedRun::Completion& interrupted) {
    if (interrupted.outcome != InterruptedRun::Outcome::kNone)
        ShowInfMessageDetail(interrupted.headline, interrupted.summary, KindOf(interrupted.outcome));
}

int Run(int& argc, char** argv, const InterruptedRun::Completion& interrupted) {
    if (const std::string reason = NoDisplayReason(); !reason.empty()) {
        const std::string text = "Error: interactive.Run: " + reason + "; без окна: /RUN";
        WriteLog(text);
        std::fprintf(stderr, "%s\n", text.c_str());
        return kExitNoDisplay;
    }
    QApplication app(argc, argv);
    InstallQtTranslations(app); // Qt's own buttons and dialogs in Russian too
    ControlsUnitStart(app);
    HintsUnit hints;
    InstallInfMessageWindows();
    ShowInterruptedRun(interrupted);
    TFormDBConvertor::FormOpen();
    TFormHelp::FormFree(); // its browser goes before the application
    SetInfMessageHandler({}); // the windows go with the application
    return 0;
}

} // namespace interactive
