#pragma once
// Qt's own texts in Russian: the standard buttons of the questions ("Да",
// "Нет"), the file dialog, the editors' context menus, and the help
// browser's context menu ("Назад", "Вперёд", "Сохранить страницу", ...).
// The program's own texts are Russian; Qt's would be English without these.
// They are the translations Qt is installed with (Debian:
// qt6-translations-l10n), loaded from Qt's translations folder; none is
// written here by hand.
class QCoreApplication;

// Installs qtbase_ru and qtwebengine_ru into the application once (later
// calls find them there). False, logged, when one cannot be loaded: its
// module's texts then stay English, the other's are Russian all the same.
bool InstallQtTranslations(QCoreApplication& app);
