#include "framework/dialogs/QtTranslations.h"

#include "framework/log/FuncsLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
const char* const kTranslatorName = "qtbase_ru";
} // namespace

bool InstallQtTranslations(QCoreApplication& app) {
    if (app.findChild<QTranslator*>(QString::fromLatin1(kTranslatorName), Qt::FindDirectChildrenOnly) != nullptr)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QString::fromLatin1(kTranslatorName));
    if (!translator->load(QString::fromLatin1(kTranslatorName), folder) || !app.installTranslator(translator)) {
        WriteLog("Warning: InstallQtTranslations: Не удалось загрузить перевод Qt " + std::string(kTranslatorName) +
                 " из " + folder.toStdString());
        delete translator;
        return false;
    }
    return true;
}
