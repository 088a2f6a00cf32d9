/*
 * Creates both global hint windows on construction and deletes them in reverse order, nulling the
 * pointers.
 */
#include "framework/dialogs/Hints.h"

TErrorHintWindow* ErrorHintWindow = nullptr;
THelperHintWindow* HelperHintWindow = nullptr;

HintsUnit::HintsUnit() {
    ErrorHintWindow = new TErrorHintWindow;
    HelperHintWindow = new THelperHintWindow;
}

HintsUnit::~HintsUnit() {
    delete HelperHintWindow;
    HelperHintWindow = nullptr;
    delete ErrorHintWindow;
    ErrorHintWindow = nullptr;
}
