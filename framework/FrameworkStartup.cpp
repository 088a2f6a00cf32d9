#include "framework/FrameworkStartup.h"

#include "framework/db/TQueryCache.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/ThreadLog.h"
#include "framework/platform/Process.h"

FrameworkStartup::FrameworkStartup(const std::string& executablePath) {
    platform::RecordMainThread();
    LogUnitStart(executablePath.empty() ? platform::ExecutablePath() : executablePath);
    CreateQueryCache();
    StartLogThread();
}

FrameworkStartup::~FrameworkStartup() {
    StopLogThread();
    FreeQueryCache();
    LogUnitEnd();
}
