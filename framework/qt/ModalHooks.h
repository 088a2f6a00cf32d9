#pragma once
// Every modal question of the framework's controls and windows goes through
// here, so that a test answers it without a window and nothing blocks.
#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

class ModalHooks {
public:
    ModalHooks() = delete;

    struct Question {
        QMessageBox::Icon icon;
        QString title;
        QString text; // plain text, shown as written
        QMessageBox::StandardButtons buttons;
        // The answer Enter gives; NoButton leaves it to Qt.
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };
    using QuestionAnswerer = std::function<QMessageBox::StandardButton(const Question&)>;
    // nullopt: the user cancelled.
    using FileNameAnswerer = std::function<std::optional<QString>(const QString& caption, const QString& current)>;
    // Stands in for the modal loop of a window (the questions' message boxes
    // and the file dialog included, unless an answerer above takes them):
    // looks at it (shown or not), presses its buttons and returns its result.
    using DialogRunner = std::function<int(QDialog& dialog)>;

    // An empty answerer restores the real dialogs.
    static void SetQuestionAnswerer(QuestionAnswerer answerer);
    static void SetFileNameAnswerer(FileNameAnswerer answerer);
    static void SetDialogRunner(DialogRunner runner);

    static QMessageBox::StandardButton Ask(QWidget* parent, const Question& question);
    // filter: Qt's form, "DB (*.fdb);;All files (*)"; empty shows every file.
    static std::optional<QString> AskFileName(QWidget* parent, const QString& caption, const QString& current,
                                              const QString& filter = QString());
    // Shows the window modally and returns its result.
    static int Exec(QDialog& dialog);
};
