/*
 * Keeps the named main form in a function-local QPointer, so a form that has been destroyed reads
 * back as null.
 */
#include "framework/controls/ApplicationMainForm.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget>& MainForm() {
    static QPointer<QWidget> form; // main thread only
    return form;
}
} // namespace

void SetApplicationMainForm(QWidget* form) { MainForm() = form; }

QWidget* ApplicationMainForm() { return MainForm().data(); }
