#pragma once
// The background-thread unit: nothing at start-up; at shut-down its thread,
// when someone made one, is stopped and freed and its strings are cleared.
// This program makes no such thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class TBackgroundThread {
public:
    // Waits for the thread to end.
    virtual ~TBackgroundThread() = default;
    virtual void Terminate() = 0;
    std::atomic<bool> StopFlag{false};
};

struct TBackgroundThreadUnit {
    std::unique_ptr<TBackgroundThread> Thread;
    std::vector<std::string> Strings;
};

TBackgroundThreadUnit& BackgroundThreadUnit();
// Stop flag, terminate, free; then the strings are cleared.
void BackgroundThreadUnitEnd();
