#pragma once
// A window that a download covers with a loading frame while it runs. The GUI
// implements it; the download calls CreateFrame and FreeFrame on the main
// thread (queued, never waited for), OnProgress on its worker thread while
// the frame exists, and CancelRequested there during the transfer: the
// frame's "X" stops the download.
#include <cstdint>
#include <string>

class IDownloadFrameHost {
public:
    virtual ~IDownloadFrameHost() = default;

    // Main thread: show the frame over the window, not animated, with the
    // caption and the close button.
    virtual void CreateFrame(const std::string& caption) = 0;
    // Main thread: free the frame.
    virtual void FreeFrame() = 0;
    // Worker thread: bytes so far of the total (0 while unknown).
    virtual void OnProgress(int64_t total, int64_t current) = 0;
    // Any thread: the user pressed the frame's "X" since CreateFrame.
    virtual bool CancelRequested() const { return false; }
};
