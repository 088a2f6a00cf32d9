#pragma once
// Base of the long operations: a worker thread runs numbered steps; each step
// is logged, shown under a loading frame over the owner window, and its
// failure sets the error flag; progress reaches the window through a callback
// run on the main thread while the worker waits.
#include "framework/steps/IMainThread.h"
#include "framework/steps/LoadingFrameOwner.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using TShowLog = std::function<void()>;
using TStepFunc = std::function<bool()>;

class TLoadFormClass {
public:
    static constexpr const char* kDefaultCaption = "Загрузка данных";

    // rfForm and mainThread may be null (unattended run: no frame, no callback waits).
    TLoadFormClass(ILoadingFrameOwner* rfForm, TShowLog ffShowLog, IMainThread* mainThread);
    virtual ~TLoadFormClass(); // joins the worker, then frees a frame still shown
    TLoadFormClass(const TLoadFormClass&) = delete;
    TLoadFormClass& operator=(const TLoadFormClass&) = delete;

    void StepsBegin(const std::string& cfCaption, const std::string& cfProcName, bool lfShowLog);
    void DoStep(const std::string& cfCaption, const std::string& cfProcName, const TStepFunc& ffStep,
                bool lfRunOnError, bool lfShowLoading = true, bool lfWarningOnly = false);
    void StepsEnd(const std::string& cfMsgOk, const std::string& cfMsgError, const std::string& cfProcName);

    void DoShowLog();
    void ShowLoading(const std::string& caption);
    void HideLoading();

    // Starts rThread with body; every exception is caught and logged, so none
    // leaves the worker. Only one worker at a time; a finished one is joined first.
    void StartWorker(std::function<void()> body, const std::string& cfProcName);
    void JoinWorker();
    // The worker's body has not returned yet. Its last callbacks may still be
    // waiting for the main thread, so a window keeps pumping until this is
    // False before it frees the operation.
    bool IsWorkerRunning() const { return workerRunning_; }

    // Read by the callback on the main thread while the worker waits for it.
    std::string cMsg;
    std::atomic<bool> lIsReady{false};
    int iStepNum = 0;
    bool lError = false;
    std::string cError;

    bool lLoadingFrmAnimated = true;
    std::string cLoadingFrmCaption = kDefaultCaption;
    bool lLoadingFrmCloseButtonHide = true;

protected:
    IMainThread* mainThread() const { return mainThread_; }

private:
    void CreateLoadingFrame();
    void FreeLoadingFrame();
    void OnMainThread(const std::function<void()>& fn);
    static std::string TimeText();

    ILoadingFrameOwner* rForm;
    TShowLog fShowLog;
    IMainThread* mainThread_;
    std::unique_ptr<ILoadingFrame> rLoadingFrm;
    std::atomic<bool> workerRunning_{false};
    std::thread rThread;
};
