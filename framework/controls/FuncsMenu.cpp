/*
 * Holds the single THackHeight weakly, so HackHeight() turns null once the application deletes its
 * child.
 */
#include "framework/controls/FuncsMenu.h"

#include "framework/controls/FuncsScale.h"

#include <QPointer>

namespace {
QPointer<THackHeight>& Instance() {
    static QPointer<THackHeight> instance;
    return instance;
}
} // namespace

void THackHeight::PopupMeasureItem(QObject*, QPainter*, int&, int& Height) { Height = ScaleByMainSkin(40); }

THackHeight* HackHeight() { return Instance().data(); }

void FuncsMenuUnitStart(QObject& application) {
    // A repeated start-up keeps the existing instance.
    if (Instance().isNull())
        Instance() = new THackHeight(&application);
}
