#include "framework/controls/TLoadingFrameHost.h"

#include "framework/controls/TLoadingFrame.h"
#include "framework/qt/QtMainThread.h"

namespace {

// Frees a frame on the main thread: at once there, else queued. A frame its
// window took with it is already gone.
void FreeOnMainThread(const QPointer<TLoadingFrame>& frame) {
    if (IsQtMainThread())
        delete frame.data();
    else
        PostToQtMainThread([frame] { delete frame.data(); });
}

class LoadingFrameHandle : public ILoadingFrame {
public:
    explicit LoadingFrameHandle(TLoadingFrame* frame) : frame_(frame) {}
    ~LoadingFrameHandle() override { FreeOnMainThread(frame_); }

private:
    QPointer<TLoadingFrame> frame_;
};

} // namespace

TLoadingFrameHost::TLoadingFrameHost(QWidget* window) : window_(window) {}

TLoadingFrameHost::~TLoadingFrameHost() { FreeFrame(); }

std::unique_ptr<ILoadingFrame> TLoadingFrameHost::CreateLoadingFrame(bool animated, const std::string& caption,
                                                                     bool closeButtonHide) {
    return std::make_unique<LoadingFrameHandle>(
        TLoadingFrame::CreateSingle(window_.data(), animated, QString::fromStdString(caption), closeButtonHide));
}

void TLoadingFrameHost::CreateFrame(const std::string& caption) {
    FreeFrame();
    cancelled_ = false;
    TLoadingFrame* frame = TLoadingFrame::CreateSingle(window_.data(), false, QString::fromStdString(caption), false);
    // The frame is the connection's context: its end ends the connection, and
    // the host frees the frame before it dies itself.
    if (frame)
        QObject::connect(frame, &TLoadingFrame::CancelRequested, frame, [this] { cancelled_ = true; });
    std::lock_guard lock(mutex_);
    download_ = frame;
}

void TLoadingFrameHost::FreeFrame() {
    QPointer<TLoadingFrame> frame;
    {
        std::lock_guard lock(mutex_);
        frame.swap(download_);
    }
    FreeOnMainThread(frame);
}

void TLoadingFrameHost::OnProgress(int64_t total, int64_t current) {
    QPointer<TLoadingFrame> frame;
    {
        std::lock_guard lock(mutex_);
        frame = download_;
    }
    TLoadingFrame::PostProgress(frame, total, current);
}

TLoadingFrame* TLoadingFrameHost::DownloadFrame() const {
    std::lock_guard lock(mutex_);
    return download_.data();
}
