/*
 * Routes each modal prompt either to a hook set by a test or to a real Qt dialog. Ask and
 * AskFileName first check their own answerer, and only without one build a dialog, which they
 * still run through Exec so that a DialogRunner can drive it. The three hooks are process-wide and
 * stay until they are replaced.
 */
#include "framework/qt/ModalHooks.h"

#include <QDialog>
#include <QFileDialog>
#include <utility>

namespace {
// Function-local statics, each empty until its setter fills it; an empty std::function tests
// false, which sends the call to the real dialog.
ModalHooks::QuestionAnswerer& questionAnswerer() {
    static ModalHooks::QuestionAnswerer answerer;
    return answerer;
}
ModalHooks::FileNameAnswerer& fileNameAnswerer() {
    static ModalHooks::FileNameAnswerer answerer;
    return answerer;
}
ModalHooks::DialogRunner& dialogRunner() {
    static ModalHooks::DialogRunner runner;
    return runner;
}
} // namespace

void ModalHooks::SetQuestionAnswerer(QuestionAnswerer answerer) { questionAnswerer() = std::move(answerer); }

void ModalHooks::SetFileNameAnswerer(FileNameAnswerer answerer) { fileNameAnswerer() = std::move(answerer); }

void ModalHooks::SetDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }

QMessageBox::StandardButton ModalHooks::Ask(QWidget* parent, const Question& question) {
    if (questionAnswerer())
        return questionAnswerer()(question);
    QMessageBox box(question.icon, question.title, question.text, question.buttons, parent);
    // A question names what it acts on (a service's display name, a path):
    // its text is shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (question.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(question.defaultButton);
    // QMessageBox's exec result is the pressed standard button, so the cast yields, for example,
    // QMessageBox::Yes.
    return static_cast<QMessageBox::StandardButton>(Exec(box));
}

std::optional<QString> ModalHooks::AskFileName(QWidget* parent, const QString& caption, const QString& current,
                                               const QString& filter) {
    // The answerer gets caption and current only; the filter is not passed to it.
    if (fileNameAnswerer())
        return fileNameAnswerer()(caption, current);
    QFileDialog dialog(parent, caption, current, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog and an accepted one with no selection both mean no file.
    if (Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

int ModalHooks::Exec(QDialog& dialog) {
    if (dialogRunner())
        return dialogRunner()(dialog);
    return dialog.exec();
}
