#pragma once
// A window as the host of the loading frames of the core's long operations:
// the step runner's frames (created and freed on the main thread while its
// worker waits; their "X" only sets the frame's flag) and a download's frame
// (created and freed by queued calls, its progress reported from the
// download's worker thread, its "X" read there to stop the transfer).
#include "framework/http/IDownloadFrameHost.h"
#include "framework/steps/LoadingFrameOwner.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <mutex>

class TLoadingFrame;

class TLoadingFrameHost : public ILoadingFrameOwner, public IDownloadFrameHost {
public:
    explicit TLoadingFrameHost(QWidget* window);
    // Main thread; frees a download frame still shown.
    ~TLoadingFrameHost() override;
    TLoadingFrameHost(const TLoadingFrameHost&) = delete;
    TLoadingFrameHost& operator=(const TLoadingFrameHost&) = delete;

    // Main thread. Without a window (and no active one) the frame covers nothing.
    std::unique_ptr<ILoadingFrame> CreateLoadingFrame(bool animated, const std::string& caption,
                                                      bool closeButtonHide) override;

    // Main thread: a frame without animation, with "X".
    void CreateFrame(const std::string& caption) override;
    void FreeFrame() override;
    // Any thread: the values are handed to the main thread; a frame gone by
    // then (freed, or closed with its window) is skipped.
    void OnProgress(int64_t total, int64_t current) override;
    // Any thread: "X" of the download frame was pressed since CreateFrame.
    bool CancelRequested() const override { return cancelled_.load(); }

    // The download frame, nothing while none (main thread).
    TLoadingFrame* DownloadFrame() const;

private:
    QPointer<QWidget> window_;
    mutable std::mutex mutex_; // guards download_ against OnProgress
    QPointer<TLoadingFrame> download_;
    std::atomic<bool> cancelled_{false};
};
