#pragma once
// What the downloads with a worker thread share: the caller waits for the
// worker in short sleeps, running the main thread's queue between them when
// it is the main thread; a window's loading frame is created and freed on the
// main thread through that queue (never waited for), gets the progress from
// the transfer's thread, and its "X" stops the transfer.
#include "framework/http/THttpClient.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class IDownloadFrameHost;
class IMainThread;

// Runs worker on a thread of its own and returns once it has ended, sleeping
// pumpMs at a time and pumping mainThread's queue when called on it. The
// worker catches its own failures; one that escapes is logged.
void RunWorkerAndWait(const std::function<void()>& worker, int pumpMs, IMainThread* mainThread);

class TDownloadFrame {
public:
    // Without a host or a main thread there is no frame, and nothing to cancel.
    static std::shared_ptr<TDownloadFrame> Make(IDownloadFrameHost* host, IMainThread* mainThread);

    // Worker: queues the frame's creation with the caption.
    void Create(const std::string& caption);
    // Worker: queues the frame's destruction, when it was created; the
    // destruction logs logLine first when one is given.
    void Free(const std::string& logLine = {});
    // The progress event of a transfer's client: reported to the frame while
    // it is shown; the transfer is asked to stop once the user pressed "X".
    THttpSizeKnown Progress();
    bool Cancelled() const;

    TDownloadFrame(IDownloadFrameHost* host, IMainThread* mainThread) : host_(host), mainThread_(mainThread) {}

private:
    std::weak_ptr<TDownloadFrame> self_;
    IDownloadFrameHost* host_;
    IMainThread* mainThread_;
    bool requested_ = false;         // worker only
    std::atomic<bool> shown_{false}; // set on the main thread
};

// One transfer whose caller waits for its worker: the frame over the caller's
// window, and what the worker reports.
struct TTransferJob {
    std::shared_ptr<TDownloadFrame> frame; // none without a window
    bool IsSuccess = false;
    std::string MsgError;
    // Logged when the frame is freed after the job (nothing when empty).
    std::string FrameFreeLine;
};

// Runs work on a worker thread (RunWorkerAndWait). A failure that escapes it
// fails the job with failureText(its message), logged under who. The frame
// is freed afterwards, except after a success when freeFrameOnSuccess is false.
void RunTransferJob(TTransferJob& job, const std::function<void()>& work,
                    const std::function<std::string(const std::string&)>& failureText, const std::string& who,
                    bool freeFrameOnSuccess, int pumpMs, IMainThread* mainThread);

// The result text of a download the user stopped with the frame's "X".
std::string DownloadCancelledText(const std::string& file);
