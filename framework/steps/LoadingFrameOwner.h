#pragma once
// The owner window of a long operation as the step runner sees it: it can put
// a loading frame over itself. The GUI implements it; unattended runs pass none.
// Both calls are made on the main thread.
#include <memory>
#include <string>

class ILoadingFrame {
public:
    virtual ~ILoadingFrame() = default; // freeing the frame takes it off the window
};

class ILoadingFrameOwner {
public:
    virtual ~ILoadingFrameOwner() = default;
    virtual std::unique_ptr<ILoadingFrame> CreateLoadingFrame(bool animated, const std::string& caption,
                                                              bool closeButtonHide) = 0;
};
