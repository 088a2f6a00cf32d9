/*
 * Runs numbered steps of a long operation. StepsBegin resets the counter and error state, and each
 * DoStep logs its step, runs it under an optional loading frame and records any failure. StepsEnd
 * then logs the outcome and shows the final message. All work on the frame and the show-log
 * callback goes through OnMainThread, which waits for the main thread when there is a dispatcher
 * and runs directly when there is none. StartWorker and JoinWorker keep one worker thread at a
 * time.
 */
#include "framework/steps/TLoadFormClass.h"

#include "framework/log/FuncsLog.h"
#include "framework/text/DateTime.h"

#include <chrono>
#include <exception>

namespace {
const std::string kSeparator(64, '-');
}

TLoadFormClass::TLoadFormClass(ILoadingFrameOwner* rfForm, TShowLog ffShowLog, IMainThread* mainThread)
    : rForm(rfForm), fShowLog(std::move(ffShowLog)), mainThread_(mainThread) {}

TLoadFormClass::~TLoadFormClass() {
    // The worker is joined first so that no step is still using the frame when it is freed. A
    // failure to reach the main thread is logged, because the destructor must not throw.
    JoinWorker();
    if (rLoadingFrm) {
        try {
            OnMainThread([this] { FreeLoadingFrame(); });
        } catch (const std::exception& e) {
            WriteLog(std::string("Error: TLoadFormClass.Destroy: ") + e.what());
        }
    }
}

std::string TLoadFormClass::TimeText() { return text::FormatDateTime("dd.mm.yyyy h:nn:ss", text::Now()); }

void TLoadFormClass::OnMainThread(const std::function<void()>& fn) {
    if (mainThread_ != nullptr)
        mainThread_->RunSync(fn);
    else
        fn();
}

void TLoadFormClass::StepsBegin(const std::string& cfCaption, const std::string& cfProcName, bool lfShowLog) {
    cMsg = TimeText() + " " + cfCaption;
    WriteLog("Info: " + cfProcName + ": " + kSeparator);
    WriteLog("Info: " + cfProcName + ": " + cfCaption);
    lError = false;
    cError.clear();
    iStepNum = 0;
    lIsReady = false;
    if (lfShowLog)
        DoShowLog();
}

void TLoadFormClass::DoStep(const std::string& cfCaption, const std::string& cfProcName, const TStepFunc& ffStep,
                            bool lfRunOnError, bool lfShowLoading, bool lfWarningOnly) {
    // The counter grows even for a skipped step, so numbering never shifts. If step 2 fails and
    // step 3 is skipped, the next step is still "4.".
    ++iStepNum;
    const std::string step = std::to_string(iStepNum) + ". " + cfCaption;
    if (lError && !lfRunOnError)
        return;
    cMsg = step;
    WriteLog("Info: " + cfProcName + ": " + step);
    if (lfShowLoading)
        ShowLoading(step);
    bool ok = true;
    // A null step function counts as success; an exception counts as failure and is logged with
    // its message.
    if (ffStep) {
        try {
            ok = ffStep();
        } catch (const std::exception& e) {
            ok = false;
            WriteLog("Error: " + cfProcName + ": " + step + " " + e.what());
        } catch (...) {
            ok = false;
            WriteLog("Error: " + cfProcName + ": " + step + " unknown exception");
        }
    }
    if (!ok) {
        // A warning-only failure is logged but leaves lError unset, so later steps still run.
        if (lfWarningOnly) {
            WriteLog("Warning: " + cfProcName + ": " + step);
        } else {
            lError = true;
            WriteLog("Error: " + cfProcName + ": " + step);
        }
    }
    if (lfShowLoading)
        HideLoading();
    // Shown again with a time stamp after the step has finished.
    cMsg = TimeText() + " " + step;
    DoShowLog();
}

void TLoadFormClass::StepsEnd(const std::string& cfMsgOk, const std::string& cfMsgError,
                              const std::string& cfProcName) {
    if (lError) {
        cMsg = cfMsgError;
        WriteLog("Error: " + cfProcName + ": " + cMsg);
        if (!cError.empty())
            WriteLog(cError);
    } else {
        cMsg = cfMsgOk;
        WriteLog("Info: " + cfProcName + ": " + cMsg);
    }
    WriteLog("Info: " + cfProcName + ": " + kSeparator);
    // lIsReady is set before the callback and cMsg is cleared after it. This works because
    // DoShowLog returns only after the callback has read cMsg.
    cMsg = TimeText() + " " + cMsg + "\r\n" + kSeparator;
    lIsReady = true;
    DoShowLog();
    cMsg.clear();
}

void TLoadFormClass::DoShowLog() {
    if (fShowLog)
        OnMainThread(fShowLog);
}

void TLoadFormClass::ShowLoading(const std::string& caption) {
    // The caption is stored even without an owner window. While a frame is already shown, no new
    // one is made, so the new caption does not reach it.
    cLoadingFrmCaption = caption.empty() ? kDefaultCaption : caption;
    if (rForm != nullptr && !rLoadingFrm)
        OnMainThread([this] { CreateLoadingFrame(); });
}

void TLoadFormClass::HideLoading() {
    if (rForm != nullptr && rLoadingFrm)
        OnMainThread([this] { FreeLoadingFrame(); });
}

void TLoadFormClass::CreateLoadingFrame() {
    if (rForm != nullptr && !rLoadingFrm)
        rLoadingFrm = rForm->CreateLoadingFrame(lLoadingFrmAnimated, cLoadingFrmCaption, lLoadingFrmCloseButtonHide);
}

void TLoadFormClass::FreeLoadingFrame() {
    std::unique_ptr<ILoadingFrame> frame = std::move(rLoadingFrm); // cleared first, then freed
    frame.reset();
}

void TLoadFormClass::StartWorker(std::function<void()> body, const std::string& cfProcName) {
    JoinWorker();
    // Set before the thread starts, so IsWorkerRunning is true from the first moment. The body is
    // moved and cfProcName copied into the thread, which may outlive the caller's arguments.
    workerRunning_ = true;
    try {
        rThread = std::thread([this, body = std::move(body), cfProcName] {
            try {
                body();
            } catch (const std::exception& e) {
                WriteLog("Error: " + cfProcName + ": " + e.what());
            } catch (...) {
                WriteLog("Error: " + cfProcName + ": unknown exception");
            }
            // Cleared once the body has returned or thrown.
            workerRunning_ = false;
        });
    } catch (...) {
        workerRunning_ = false; // no thread, nothing runs
        throw;
    }
}

void TLoadFormClass::JoinWorker() {
    // There is nothing to join, or the worker itself called this and cannot join itself.
    if (!rThread.joinable() || rThread.get_id() == std::this_thread::get_id())
        return;
    // The worker may be waiting for the main thread: when that is this one,
    // serve it until the body has returned, else the join would never end.
    if (mainThread_ != nullptr && mainThread_->IsMainThread())
        while (workerRunning_) {
            // Pumping while the flag holds lets a RunSync from the worker complete; the 5 ms sleep
            // keeps the loop from spinning.
            mainThread_->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    rThread.join();
}
