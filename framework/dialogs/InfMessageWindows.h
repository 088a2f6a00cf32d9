#pragma once
// The message windows as the handler of ShowInfMessage and
// ShowInfMessageDetail: each message gets a window of its own with the
// application title as caption, centred on the active window, shown modally
// (through ModalHooks::Exec) and freed. A call from another thread waits
// while the main thread shows the window.
#include "framework/log/FuncsMsg.h"

#include <cstdint>
#include <string>

// Registers the handler; made once the QApplication exists.
void InstallInfMessageWindows();

// The handler's two calls (main thread).
void ShowInfMessageForm(const std::string& text, TMsgDlgType kind, uint32_t colour);
void ShowInfMessageDetailForm(const std::string& text, const std::string& detail, TMsgDlgType kind);
