#pragma once
// A menu-item measuring handler that gives every item a height of 40 pixels
// scaled by the main form's skin. One instance lives from the controls'
// start-up until the application ends; nothing installs it on a menu here.
#include <QObject>

class QPainter;

class THackHeight : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Height := ScaleByMainSkin(40); Width stays as it is.
    void PopupMeasureItem(QObject* Sender, QPainter* ACanvas, int& Width, int& Height);
};

// The instance; null before the start-up and after the application ends.
THackHeight* HackHeight();
// Creates the instance as a child of the application, which frees it.
void FuncsMenuUnitStart(QObject& application);
