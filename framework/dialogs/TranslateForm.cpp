#include "framework/dialogs/TranslateForm.h"

#include "framework/text/TextUtils.h"

#include <QVariant>
#include <QWidget>
#include <string_view>

namespace {

// The object's text property through the dictionary, when it has one and
// the translation differs.
void TranslateProperty(QObject* object, const char* name) {
    const QVariant value = object->property(name);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return;
    const std::string text = value.toString().toStdString();
    const std::string translated = text::TranslateText(text);
    if (translated != text)
        object->setProperty(name, QString::fromStdString(translated));
}

} // namespace

void TranslateForm(QWidget* form) {
    if (form == nullptr)
        return;
    TranslateProperty(form, "windowTitle");
    // Captions are "text" (labels, buttons, actions) or "title" (group boxes);
    // hints are "toolTip".
    for (QObject* child : form->findChildren<QObject*>()) {
        // An editor's text is its content, not a caption.
        const bool editor = child->inherits("QLineEdit") || child->inherits("QAbstractSpinBox");
        for (const char* name : {"text", "title", "toolTip"})
            if (!(editor && std::string_view(name) == "text"))
                TranslateProperty(child, name);
    }
}
