#pragma once
// The captions of a window through the translation dictionary
// (text::TranslateText): the window's title and the caption and hint of
// every object the window owns that has them. The dictionary is off in this
// program, so nothing changes here; the report and browser windows call it.
class QWidget;

void TranslateForm(QWidget* form);
