#pragma once
// The progress overlay laid over a window during a long operation: the window's
// own picture darkened, and in the middle a panel with an arc indicator, a
// caption and an optional "X". Every operation belongs to the main thread;
// progress from another thread goes through PostProgress.
#include "framework/controls/TFrame.h"

#include <QPixmap>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TArcPreloader;

class TLoadingFrame : public TFrame {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // A long-lived frame that its owner shows and hides; not shown.
    explicit TLoadingFrame(QWidget* AOwner);
    // A frame shown at once over rfFrm (the active window when none). Without
    // any window there is nothing to cover: nullptr.
    static TLoadingFrame* CreateSingle(QWidget* rfFrm, bool lfAnimated, const QString& cfCaption,
                                       bool CloseButtonHide);
    ~TLoadingFrame() override;

    void ShowAtForm(QWidget* Frm);
    // Hides at once when asked to, or when shown for 300 ms already; else the
    // hide timer hides it a second later, so that a brief frame does not flicker.
    void HideFromForm(bool FastHideLoading);
    // Main thread. Called from another thread it hands the values over like PostProgress.
    void myhttpOnProgress(QObject* Sender, int64_t Total, int64_t Current, bool& Cancel);
    // From any thread: the values reach the frame on the main thread, or are
    // dropped when the frame is gone by then.
    static void PostProgress(const QPointer<TLoadingFrame>& frame, int64_t Total, int64_t Current);
    void CancelClick();
    void tmHideTimer();

    // The user pressed "X"; readable from any thread.
    bool IsCancel() const { return cancel_.load(); }

signals:
    // Emitted once, on the main thread, when the user presses "X".
    void CancelRequested();

public:

    // The one long-lived frame a window may keep; a single frame hides it while it lives.
    static QPointer<TLoadingFrame> LoadingFrm;
    // Time source of the frame's time rules; tests replace it.
    static std::function<Clock::time_point()> Now;

    QFrame* pnl;
    QTimer* tmHide;
    TArcPreloader* sArcPreloader1;
    QPushButton* ButtonCancel;
    QLabel* pCaption;

    Clock::time_point tmShow{};
    bool LoadingFrmSetNil = true;
    int64_t ivSize = 0;
    int64_t ivRate = 0;
    Clock::time_point dvShowTime{};
    Clock::duration dvShowDelta = std::chrono::milliseconds(250);
    int64_t ivShowRate = 0;
    // How many snapshots the frame has taken of its window.
    int SnapshotCount() const { return snapshots_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TLoadingFrame(QWidget* parent, bool single);
    void CenterPanel();
    void RefreshProgress(int64_t Current);

    QPixmap backdrop_;
    std::atomic<bool> cancel_{false};
    int snapshots_ = 0;
};
