#pragma once
// A window that a download covers with a loading frame while it runs. The GUI
// implements it; the download calls CreateFrame and FreeFrame on the main
// thread (queued, never waited for) and OnProgress on its worker thread while
// the frame exists. The frame's cancel button does not stop the transfer.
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
};
