#pragma once
// Qt's own texts in Russian: the standard buttons of the questions ("Да",
// "Нет"), the file dialog, the editors' context menus. The program's own
// texts are Russian; Qt's would be English without these. They are the
// translations Qt is installed with (Debian: qt6-translations-l10n), loaded
// from Qt's translations folder; none is written here by hand.
class QCoreApplication;

// Installs qtbase_ru into the application once (later calls find it there).
// False, logged, when it cannot be loaded: Qt's texts then stay English.
bool InstallQtTranslations(QCoreApplication& app);
