#pragma once
// The seam between long operations and the progress overlay of a window. The
// core holds a window only as an ILoadingFrameHost; the GUI implements both
// interfaces with its loading frame, unattended runs pass no host at all.
#include <cstdint>
#include <memory>
#include <string>

// One loading frame shown over a window. Destroying the object frees the frame;
// the holder does that on the main thread, as it created it.
class ILoadingFrame {
public:
    virtual ~ILoadingFrame() = default;

    // Main thread: the text under the arc.
    virtual void SetCaption(const std::string& caption) = 0;
    // Any thread (a download reports from its transfer thread): the values are
    // handed to the main thread; once the frame is gone they are dropped.
    // total -1 or 0 means the size is unknown.
    virtual void Progress(int64_t total, int64_t current) = 0;
    // Any thread: the user pressed "X" on the frame.
    virtual bool IsCancel() const = 0;
};

// A window that can carry a loading frame.
class ILoadingFrameHost {
public:
    virtual ~ILoadingFrameHost() = default;

    // Main thread: creates a frame over the window and shows it at once. An empty
    // caption shows "Загрузка данных"; the "X" button shows unless closeButtonHide.
    virtual std::unique_ptr<ILoadingFrame> CreateSingle(bool animated, const std::string& caption,
                                                         bool closeButtonHide) = 0;
};
