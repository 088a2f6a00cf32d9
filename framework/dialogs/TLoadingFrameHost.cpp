/*
 * Gives the core an ILoadingFrame for a loading frame built on the host window. The handle watches
 * the frame through a QPointer and shares its cancel flag, so it stays usable after the frame's
 * window has gone. Destroying the handle deletes the frame on the GUI thread, whichever thread
 * drops it.
 */
#include "framework/dialogs/TLoadingFrameHost.h"

#include "framework/dialogs/TLoadingFrame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

namespace {

// The holder's side of one frame. The frame itself may go first (its window
// closed); the handle then does nothing, and progress is dropped.
class LoadingFrameHandle : public ILoadingFrame {
public:
    explicit LoadingFrameHandle(TLoadingFrame* frame)
        : frame_(frame),
          cancel_(frame ? frame->CancelFlag() : std::make_shared<const std::atomic<bool>>(false)) {}

    ~LoadingFrameHandle() override {
        // The frame is deleted directly only on the application's thread. Elsewhere the delete is
        // queued there; the copied QPointer reads null if the frame already went, and deleting
        // null does nothing.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            delete frame_.data();
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [frame = frame_] { delete frame.data(); }, Qt::QueuedConnection);
    }

    void SetCaption(const std::string& caption) override {
        if (TLoadingFrame* f = frame_.data())
            f->pCaption->setText(QString::fromStdString(caption));
    }

    // Progress is posted instead of set, and PostProgress gets the QPointer, which may already be
    // null.
    void Progress(int64_t total, int64_t current) override { TLoadingFrame::PostProgress(frame_, total, current); }

    bool IsCancel() const override { return cancel_->load(); }

private:
    QPointer<TLoadingFrame> frame_;
    std::shared_ptr<const std::atomic<bool>> cancel_;
};

} // namespace

std::unique_ptr<ILoadingFrame> TLoadingFrameHost::CreateSingle(bool animated, const std::string& caption,
                                                               bool closeButtonHide) {
    TLoadingFrame* frame =
        TLoadingFrame::CreateSingle(window_.data(), animated, QString::fromStdString(caption), closeButtonHide);
    return std::make_unique<LoadingFrameHandle>(frame);
}
