/*
 * Runs a transfer's work on a separate thread while the caller sleeps in a loop, pumping the main
 * thread's queue when the caller is the main thread. RunTransferJob wraps that wait, turning a
 * thrown failure into the job's error text and freeing the frame. TDownloadFrame sends every
 * window action to the main thread as a posted task that holds a strong reference to the frame;
 * shown_, set by those tasks, gates the progress reports and the cancel check.
 */
#include "framework/http/DownloadWorker.h"

#include "framework/http/IDownloadFrameHost.h"
#include "framework/log/FuncsLog.h"
#include "framework/steps/IMainThread.h"

#include <chrono>
#include <thread>

void RunWorkerAndWait(const std::function<void()>& worker, int pumpMs, IMainThread* mainThread) {
    // The atomic flag is written by the worker thread and polled by the caller's loop.
    std::atomic<bool> InProcess{true};
    // The jthread joins when it is destroyed, so even if Pump throws, the caller waits for the
    // worker before the captured references go out of scope.
    const std::jthread thread([&] {
        try {
            worker();
        } catch (const std::exception& e) {
            WriteLog(std::string("Error: T_Http: ") + e.what());
        } catch (...) {
            WriteLog("Error: T_Http: неизвестная ошибка");
        }
        InProcess = false;
    }); // joined however the caller leaves
    while (InProcess) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pumpMs));
        // Off the main thread, the loop only sleeps.
        if (mainThread != nullptr && mainThread->IsMainThread())
            mainThread->Pump();
    }
}

void RunTransferJob(TTransferJob& job, const std::function<void()>& work,
                    const std::function<std::string(const std::string&)>& failureText, const std::string& who,
                    bool freeFrameOnSuccess, int pumpMs, IMainThread* mainThread) {
    RunWorkerAndWait(
        [&] {
            try {
                work();
            } catch (const std::exception& e) {
                // Only std::exception is turned into a job failure here. Anything else reaches
                // RunWorkerAndWait's own catch and is only logged.
                job.IsSuccess = false;
                job.MsgError = failureText(e.what());
                WriteLog("Error: T_Http." + who + ": " + job.MsgError);
            }
            if (job.frame && (freeFrameOnSuccess || !job.IsSuccess))
                job.frame->Free(job.FrameFreeLine);
        },
        pumpMs, mainThread);
}

std::shared_ptr<TDownloadFrame> TDownloadFrame::Make(IDownloadFrameHost* host, IMainThread* mainThread) {
    if (host == nullptr || mainThread == nullptr)
        return nullptr;
    auto frame = std::make_shared<TDownloadFrame>(host, mainThread);
    // self_ is weak, so the frame does not own itself. The posted tasks lock it, which keeps the
    // frame alive until they have run even if the caller has already dropped it.
    frame->self_ = frame;
    return frame;
}

void TDownloadFrame::Create(const std::string& caption) {
    // Free does nothing unless Create has been called, so a frame that was never requested is
    // never torn down.
    requested_ = true;
    mainThread_->Post([self = self_.lock(), caption] {
        self->host_->CreateFrame(caption);
        self->shown_ = true;
    });
}

void TDownloadFrame::Free(const std::string& logLine) {
    if (!requested_)
        return;
    mainThread_->Post([self = self_.lock(), logLine] {
        if (!logLine.empty())
            WriteLog(logLine);
        // The frame is destroyed only if the creation task has already run and set shown_.
        if (self->shown_)
            self->host_->FreeFrame();
    });
}

THttpSizeKnown TDownloadFrame::Progress() {
    // The callback runs on the transfer's thread and keeps the frame alive through its own shared
    // pointer.
    return [self = self_.lock()](int64_t total, int64_t current, bool& cancel) {
        if (self->shown_)
            self->host_->OnProgress(total, current);
        if (self->Cancelled())
            cancel = true;
    };
}

// The user's "X" counts only once the frame is shown.
bool TDownloadFrame::Cancelled() const { return shown_ && host_->CancelRequested(); }

std::string DownloadCancelledText(const std::string& file) {
    return "Загрузка файла " + file + " отменена пользователем";
}
