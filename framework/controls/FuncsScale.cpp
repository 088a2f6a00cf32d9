/*
 * Looks up the main form's skin provider lazily and keeps it in a QPointer, so once that provider
 * is destroyed the next call looks it up again.
 */
#include "framework/controls/FuncsScale.h"

#include "framework/controls/ApplicationMainForm.h"
#include "framework/controls/TvokSkinProvider.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<TvokSkinProvider>& Cached() {
    static QPointer<TvokSkinProvider> provider;
    return provider;
}
} // namespace

TvokSkinProvider* FindMainSkinProvider() {
    QPointer<TvokSkinProvider>& cached = Cached();
    if (cached.isNull())
        if (QWidget* form = ApplicationMainForm())
            cached = form->findChild<TvokSkinProvider*>(QString(), Qt::FindDirectChildrenOnly);
    return cached.data();
}

int ScaleByMainSkin(int Value) {
    const TvokSkinProvider* provider = FindMainSkinProvider();
    return provider != nullptr ? provider->ScaleValue(Value) : Value;
}

void FuncsScaleUnitStart() { Cached() = nullptr; }
