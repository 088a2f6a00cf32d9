/*
 * Ties the framework units to one object's lifetime: the constructor starts them and the
 * destructor ends them in reverse order, so a single FrameworkStartup on the stack brackets all
 * use of them.
 */
#include "framework/FrameworkStartup.h"

#include "framework/db/TQueryCache.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/ThreadLog.h"
#include "framework/platform/Process.h"
#include "framework/timers/TTimerManager.h"
#include "framework/units/BackgroundThread.h"
#include "framework/units/BarcodeReader.h"
#include "framework/units/Counters.h"
#include "framework/units/Rights.h"
#include "framework/units/Sphinx.h"
#include "framework/units/rMail.h"

FrameworkStartup::FrameworkStartup(const std::string& executablePath) {
    platform::RecordMainThread();
    const std::string executable = executablePath.empty() ? platform::ExecutablePath() : executablePath;
    LogUnitStart(executable);
    CreateQueryCache();
    StartTimerManager();
    SphinxUnitStart();
    MailUnitStart(executable);
    RightsUnitStart();
    CountersUnitStart();
    // Started last and stopped first in the destructor, so the log thread runs while every other
    // unit here is up.
    StartLogThread();
}

FrameworkStartup::~FrameworkStartup() {
    StopLogThread();
    BarcodeReaderUnitEnd();
    BackgroundThreadUnitEnd();
    RightsUnitEnd();
    MailUnitEnd();
    SphinxUnitEnd();
    StopTimerManager();
    FreeQueryCache();
    LogUnitEnd();
}
