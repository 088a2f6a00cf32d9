#include "framework/dialogs/QtTranslations.h"

#include "framework/log/FuncsLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The modules whose texts the windows show: the base (buttons, dialogs,
// editors' menus) and the web engine (the help browser's context menu).
const char* const kTranslatorNames[] = {"qtbase_ru", "qtwebengine_ru"};

bool Install(QCoreApplication& app, const QString& name, const QString& folder) {
    if (app.findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return true;
    auto* translator = new QTranslator(&app);
    translator->setObjectName(name);
    if (!translator->load(name, folder) || !app.installTranslator(translator)) {
        WriteLog("Warning: InstallQtTranslations: Не удалось загрузить перевод Qt " + name.toStdString() + " из " +
                 folder.toStdString());
        delete translator;
        return false;
    }
    return true;
}

} // namespace

bool InstallQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool all = true;
    for (const char* name : kTranslatorNames)
        all = Install(app, QString::fromLatin1(name), folder) && all;
    return all;
}
