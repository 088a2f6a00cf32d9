/*
 * Lays a darkened picture of a window over that window, with a centred panel showing an arc
 * indicator, a caption and an optional "X". A long-lived frame made by the public constructor is
 * shown and hidden by its owner through ShowAtForm and HideFromForm. CreateSingle makes a
 * short-lived frame that hides the frame kept in LoadingFrm, and that frame's destructor shows
 * LoadingFrm again. Progress enters through myhttpOnProgress or PostProgress, is throttled, and
 * ends up in RefreshProgress as a percentage caption and, when not animated, an arc angle. The "X"
 * sets an atomic flag and emits CancelRequested once.
 */
#include "framework/controls/TLoadingFrame.h"

#include "framework/controls/TArcPreloader.h"
#include "framework/log/FuncsLog.h"
#include "framework/qt/QtMainThread.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

// A QPointer, so it reads as null once the frame it names has been deleted.
QPointer<TLoadingFrame> TLoadingFrame::LoadingFrm;
// Every time rule (the 300 ms hide threshold and the 250 ms progress throttle) reads the clock
// through this, so replacing it changes all of them.
std::function<TLoadingFrame::Clock::time_point()> TLoadingFrame::Now = [] { return Clock::now(); };

namespace {
const auto kHideThreshold = std::chrono::milliseconds(300);
const char* const kDefaultCaption = "Загрузка данных";
} // namespace

// Every child is parented to this frame or to pnl, so Qt deletes them with the frame.
// LoadingFrmSetNil is true only for long-lived frames, and it picks the destructor's branch.
TLoadingFrame::TLoadingFrame(QWidget* parent, bool single)
    : TFrame(parent),
      pnl(new QFrame(this)),
      tmHide(new QTimer(this)),
      sArcPreloader1(new TArcPreloader(pnl)),
      ButtonCancel(new QPushButton(QStringLiteral("X"), pnl)),
      pCaption(new QLabel(QString::fromUtf8(kDefaultCaption), pnl)),
      LoadingFrmSetNil(!single) {
    setVisible(false);
    resize(477, 224);
    pnl->setObjectName(QStringLiteral("LoadingFramePanel"));
    pnl->setFrameShape(QFrame::StyledPanel);
    pnl->setFrameShadow(QFrame::Sunken);
    pnl->setAutoFillBackground(true);
    pnl->setFixedSize(437, 73);
    auto* row = new QHBoxLayout(pnl);
    row->setContentsMargins(15, 6, 9, 6);
    sArcPreloader1->setFixedSize(57, 59);
    row->addWidget(sArcPreloader1);
    // A caption is shown as written, never as markup.
    pCaption->setTextFormat(Qt::PlainText);
    pCaption->setAlignment(Qt::AlignCenter);
    pCaption->setWordWrap(true);
    row->addWidget(pCaption, 1);
    ButtonCancel->setFixedSize(22, 25);
    ButtonCancel->setToolTip(QStringLiteral("Прерывание операции"));
    row->addWidget(ButtonCancel, 0, Qt::AlignVCenter);
    connect(ButtonCancel, &QPushButton::clicked, this, &TLoadingFrame::CancelClick);
    // The timer repeats, but tmHideTimer stops it on its first tick, so it hides the frame once,
    // one second after it starts.
    tmHide->setInterval(1000);
    tmHide->setSingleShot(false);
    connect(tmHide, &QTimer::timeout, this, &TLoadingFrame::tmHideTimer);
    sArcPreloader1->SetAnimStep(4);
}

// A long-lived frame keeps an endless animated arc and never offers "X".
TLoadingFrame::TLoadingFrame(QWidget* AOwner) : TLoadingFrame(AOwner, false) {
    sArcPreloader1->SetLineAngle(120);
    sArcPreloader1->SetAnimated(true);
    sArcPreloader1->SetCaption(QString());
    ButtonCancel->setVisible(false);
}

TLoadingFrame* TLoadingFrame::CreateSingle(QWidget* rfFrm, bool lfAnimated, const QString& cfCaption,
                                           bool CloseButtonHide) {
    // With no window given, the frame falls back to the active window; with neither, it logs and
    // returns nullptr.
    if (!rfFrm)
        rfFrm = QApplication::activeWindow();
    if (!rfFrm) {
        WriteLog("Warning: TLoadingFrame.CreateSingle: нет окна, над которым показать загрузку");
        return nullptr;
    }
    // Only one frame shows at a time: the long-lived one stops and hides until this single frame's
    // destructor shows it again.
    if (LoadingFrm) {
        LoadingFrm->setVisible(false);
        LoadingFrm->sArcPreloader1->SetAnimated(false);
    }
    auto* frame = new TLoadingFrame(rfFrm, true);
    frame->sArcPreloader1->SetAnimated(lfAnimated);
    frame->sArcPreloader1->SetCaption(QString());
    frame->pCaption->setText(cfCaption.isEmpty() ? QString::fromUtf8(kDefaultCaption) : cfCaption);
    // The arc starts at 120 degrees when animated, or empty (0) when it will show a percentage.
    frame->sArcPreloader1->SetLineAngle(lfAnimated ? 120 : 0);
    frame->ButtonCancel->setVisible(!CloseButtonHide);
    frame->ShowAtForm(rfFrm);
    return frame;
}

TLoadingFrame::~TLoadingFrame() {
    if (LoadingFrmSetNil) {
        // Clears the static only when it still names this frame, so another frame stored there is
        // kept.
        if (LoadingFrm == this)
            LoadingFrm = nullptr;
    } else if (LoadingFrm) {
        LoadingFrm->sArcPreloader1->SetAnimated(true);
        LoadingFrm->setVisible(true);
        QCoreApplication::processEvents();
    }
}

void TLoadingFrame::ShowAtForm(QWidget* Frm) {
    // Restarting the show time and stopping a pending hide happen even when the frame is already
    // shown, so a re-show cancels a delayed hide and restarts the 300 ms count.
    tmShow = Now();
    ivSize = 0;
    tmHide->stop();
    if (isVisible() || !Frm)
        return;
    // The window's own picture, taken before the frame covers it.
    const QPixmap snapshot = Frm->grab(QRect(QPoint(0, 0), Frm->size()));
    ++snapshots_;
    if (parentWidget() != Frm) {
        // Moves the resize filter from the old window to the new one, so only the covered window
        // drives the geometry.
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        setParent(Frm);
    }
    Frm->installEventFilter(this);
    setGeometry(0, 0, Frm->width(), Frm->height());
    CenterPanel();
    sArcPreloader1->SetAnimated(true);
    // The snapshot is painted at 200/255 opacity over black, which gives a darkened copy of the
    // window.
    backdrop_ = QPixmap(snapshot.size());
    backdrop_.fill(Qt::black);
    {
        QPainter painter(&backdrop_);
        painter.setOpacity(200.0 / 255.0);
        painter.drawPixmap(0, 0, snapshot);
    }
    setVisible(true);
    raise();
    // Runs pending events, including paints, so the overlay appears before the caller goes on with
    // its work.
    QCoreApplication::processEvents();
}

// Centres the panel. For example, a 477x224 frame with a 437x73 panel puts it at (20, 75), the
// 75.5 rounding down.
void TLoadingFrame::CenterPanel() { pnl->move((width() - pnl->width()) / 2, (height() - pnl->height()) / 2); }

void TLoadingFrame::HideFromForm(bool FastHideLoading) {
    // For example, shown at t=0 and asked to hide at t=100 ms, the frame starts the timer and
    // disappears at about t=1100 ms; asked at t=400 ms, it hides at once.
    if (FastHideLoading || Now() - tmShow >= kHideThreshold) {
        sArcPreloader1->SetAnimated(false);
        setVisible(false);
        return;
    }
    tmHide->start();
}

void TLoadingFrame::tmHideTimer() {
    tmHide->stop();
    sArcPreloader1->SetAnimated(false);
    setVisible(false);
}

void TLoadingFrame::PostProgress(const QPointer<TLoadingFrame>& frame, int64_t Total, int64_t Current) {
    // The QPointer is checked on the main thread when the call runs, so a frame deleted in between
    // is skipped. Cancel is a local that nobody reads.
    PostToQtMainThread([frame, Total, Current] {
        if (TLoadingFrame* f = frame.data()) {
            bool cancel = false;
            f->myhttpOnProgress(nullptr, Total, Current, cancel);
        }
    });
}

void TLoadingFrame::myhttpOnProgress(QObject* Sender, int64_t Total, int64_t Current, bool& Cancel) {
    Q_UNUSED(Sender);
    Q_UNUSED(Cancel);
    if (!IsQtMainThread()) {
        PostProgress(QPointer<TLoadingFrame>(this), Total, Current);
        return;
    }
    // -1 leaves the known size alone. A new total resets the throttle, and a positive one stops
    // the animation so that the arc can show a fraction.
    if (Total != -1 && Total != ivSize) {
        ivSize = Total;
        sArcPreloader1->SetCaption(QString());
        if (Total > 0)
            sArcPreloader1->SetAnimated(false);
        if (!sArcPreloader1->Animated())
            sArcPreloader1->SetLineAngle(0);
        ivShowRate = 0;
        dvShowTime = Now();
        dvShowDelta = std::chrono::milliseconds(250);
    }
    ivRate = Current;
    if (ivSize <= 0) {
        sArcPreloader1->SetCaption(QString());
        return;
    }
    if (Current < ivSize) {
        // Below the total, a refresh needs both more than 250 ms since the last one and at least
        // one whole percentage point more. With ivSize=1000 and 200 last shown, 205 gives
        // 5*100/1000=0 and is skipped, while 210 gives 1. Reaching the total always refreshes, so
        // 100% is shown.
        if (!(Now() - dvShowTime > dvShowDelta && (Current - ivShowRate) * 100 / ivSize >= 1))
            return;
    }
    RefreshProgress(Current);
}

void TLoadingFrame::RefreshProgress(int64_t Current) {
    ivShowRate = Current;
    dvShowTime = Now();
    // ivSize is positive here (myhttpOnProgress returned for ivSize<=0). Current=250 of 1000 gives
    // "25%" and, when not animated, a 90 degree arc.
    sArcPreloader1->SetCaption(QString::number(Current * 100 / ivSize) + QLatin1Char('%'));
    if (!sArcPreloader1->Animated())
        sArcPreloader1->SetLineAngle(static_cast<int>(Current * 360 / ivSize));
}

void TLoadingFrame::CancelClick() {
    // Only the first press counts: the button is disabled right after, and a hidden button is
    // ignored.
    if (!ButtonCancel->isVisible() || !ButtonCancel->isEnabled())
        return;
    // The flag is set before the signal is emitted, so worker threads polling IsCancel see it by
    // the time any slot runs.
    cancel_.store(true);
    sArcPreloader1->SetLineWidth(20);
    ButtonCancel->setEnabled(false);
    emit CancelRequested();
}

void TLoadingFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Before any ShowAtForm, the backdrop is empty and the frame is plain black; the black also
    // fills any area beyond a snapshot taken at a smaller window size.
    painter.fillRect(rect(), Qt::black);
    painter.drawPixmap(0, 0, backdrop_);
}

bool TLoadingFrame::eventFilter(QObject* watched, QEvent* event) {
    // The frame tracks the covered window's size and recentres the panel. The event is passed on,
    // not consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
        CenterPanel();
    }
    return TFrame::eventFilter(watched, event);
}
