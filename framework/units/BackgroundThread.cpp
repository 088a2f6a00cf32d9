/*
 * Shuts down the unit's thread, when one exists, before freeing it and clearing the strings.
 */
#include "framework/units/BackgroundThread.h"

TBackgroundThreadUnit& BackgroundThreadUnit() {
    static TBackgroundThreadUnit unit;
    return unit;
}

void BackgroundThreadUnitEnd() {
    TBackgroundThreadUnit& u = BackgroundThreadUnit();
    if (u.Thread) {
        // The flag is raised before Terminate so the thread sees the stop request.
        u.Thread->StopFlag.store(true);
        u.Thread->Terminate();
        u.Thread.reset();
    }
    u.Strings.clear();
}
