#pragma once
// A window as the host of loading frames for the long operations of the core.
#include "framework/steps/ILoadingFrameHost.h"

#include <QPointer>
#include <QWidget>

class TLoadingFrameHost : public ILoadingFrameHost {
public:
    explicit TLoadingFrameHost(QWidget* window) : window_(window) {}

    std::unique_ptr<ILoadingFrame> CreateSingle(bool animated, const std::string& caption,
                                                bool closeButtonHide) override;

private:
    QPointer<QWidget> window_;
};
