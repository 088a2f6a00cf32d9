#pragma once
// The log thread: callers queue lines stamped with their time and thread; one
// background thread at the lowest priority writes them through WriteLog.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

struct TMyRecLog {
    std::string AText;  // the queuing thread's tag, a blank, the text
    std::string LgName; // log name; empty: the default log
    std::string ATime;  // queuing time "dd.mm.yyyy hh:nn:ss:zzz"
};

class TThreadLogProc {
public:
    // More lines than this in one batch are reported once to "ERROR_THREAD".
    static constexpr size_t kOverloadBatch = 1000;
    // At most this many lines still queued are written when the thread stops.
    static constexpr size_t kFinalDrainLimit = 100000;

    explicit TThreadLogProc(bool CreateSuspended = false);
    ~TThreadLogProc(); // stops and joins
    TThreadLogProc(const TThreadLogProc&) = delete;
    TThreadLogProc& operator=(const TThreadLogProc&) = delete;

    void Start();
    void AddNewLogLine(const std::string& AText, const std::string& LgName);
    // Asks the thread to end and wakes it; it writes what is queued (bounded) first.
    void StopAndTerminate();
    void WaitFor();

private:
    void Execute();
    void WriteBatch(std::deque<TMyRecLog>& batch);

    std::mutex mutex_;
    std::condition_variable event_;
    std::deque<TMyRecLog> FLines; // guarded by mutex_
    bool terminated_ = false;     // guarded by mutex_
    std::thread thread_;
};

// Queues through the one log thread; without it the line is dropped.
void AddLogLine(const std::string& AText, const std::string& LgName = "");

void StartLogThread();
void StopLogThread();
