#include "framework/FrameworkStartup.h"

#include "framework/log/FuncsLog.h"
#include "framework/log/ThreadLog.h"
#include "framework/platform/Process.h"

FrameworkStartup::FrameworkStartup(const std::string& executablePath) {
    platform::RecordMainThread();
    LogUnitStart(executablePath.empty() ? platform::ExecutablePath() : executablePath);
    StartLogThread();
}

FrameworkStartup::~FrameworkStartup() {
    StopLogThread();
    LogUnitEnd();
}
