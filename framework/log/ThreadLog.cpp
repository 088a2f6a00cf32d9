/*
 * Runs one background log writer, owned through a global pointer under its own mutex:
 * StartLogThread creates it, AddLogLine queues lines to it only while it exists, and StopLogThread
 * detaches and joins it. Callers push stamped records onto a deque under the writer's mutex. The
 * worker takes the whole deque at once and writes it through WriteLog outside the lock, so a
 * caller waits only for the swap and never for file output.
 */
#include "framework/log/ThreadLog.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/Process.h"
#include "framework/text/DateTime.h"

#include <memory>

namespace {
std::mutex g_logThreadMutex; // guards g_logThread against a queue during the stop
std::unique_ptr<TThreadLogProc> g_logThread;
} // namespace

TThreadLogProc::TThreadLogProc(bool CreateSuspended) {
    if (!CreateSuspended)
        Start();
}

TThreadLogProc::~TThreadLogProc() {
    // Both steps are needed: destroying a std::thread that is still joinable terminates the
    // program.
    StopAndTerminate();
    WaitFor();
}

void TThreadLogProc::Start() {
    if (!thread_.joinable())
        thread_ = std::thread([this] { Execute(); });
}

void TThreadLogProc::AddNewLogLine(const std::string& AText, const std::string& LgName) {
    // The record is built before the lock is taken. Its time goes to WriteLog as the prefix, so
    // the file shows when the line was queued, not when it was written.
    TMyRecLog rec{platform::ThreadTag() + " " + AText, LgName,
                  text::FormatDateTime("dd.mm.yyyy hh:nn:ss:zzz", text::Now())};
    std::lock_guard lock(mutex_);
    FLines.push_back(std::move(rec));
    event_.notify_one();
}

void TThreadLogProc::StopAndTerminate() {
    std::lock_guard lock(mutex_);
    terminated_ = true;
    event_.notify_one();
}

void TThreadLogProc::WaitFor() {
    if (thread_.joinable())
        thread_.join();
}

void TThreadLogProc::WriteBatch(std::deque<TMyRecLog>& batch) {
    if (batch.size() > kOverloadBatch)
        WriteLog("Поток не успевает записывать строчки", "ERROR_THREAD");
    for (const TMyRecLog& rec : batch)
        WriteLog(rec.AText, rec.LgName, rec.ATime); // never throws: an unwritable line is dropped there
    batch.clear();
}

void TThreadLogProc::Execute() {
    platform::SetCurrentThreadLowestPriority();
    std::deque<TMyRecLog> batch;
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            event_.wait(lock, [this] { return terminated_ || !FLines.empty(); });
            stopping = terminated_;
            if (stopping) {
                // The last lines of a run (its summary) must reach the file.
                while (!FLines.empty() && batch.size() < kFinalDrainLimit) {
                    batch.push_back(std::move(FLines.front()));
                    FLines.pop_front();
                }
                FLines.clear();
            } else {
                // WriteBatch left batch empty, so the swap hands the whole queue to the writer and
                // leaves an empty queue for new lines.
                batch.swap(FLines);
            }
        }
        WriteBatch(batch);
        if (stopping)
            return;
    }
}

void AddLogLine(const std::string& AText, const std::string& LgName) {
    std::lock_guard lock(g_logThreadMutex);
    if (g_logThread)
        g_logThread->AddNewLogLine(AText, LgName);
}

void StartLogThread() {
    std::lock_guard lock(g_logThreadMutex);
    if (!g_logThread)
        g_logThread = std::make_unique<TThreadLogProc>(false);
}

void StopLogThread() {
    std::unique_ptr<TThreadLogProc> thread;
    {
        std::lock_guard lock(g_logThreadMutex);
        // The pointer is taken out under the lock and joined outside it, so an AddLogLine during
        // the final drain drops its line instead of waiting for the join.
        thread = std::move(g_logThread);
    }
    if (thread) {
        thread->StopAndTerminate();
        thread->WaitFor();
    }
}
