#pragma once
// The application's main form. Qt has no such notion, so the program names
// it; nothing is named until then. The form is held weakly: a form that is
// destroyed is no main form any more.
class QWidget;

void SetApplicationMainForm(QWidget* form);
QWidget* ApplicationMainForm();
