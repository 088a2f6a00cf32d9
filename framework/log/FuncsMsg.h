#pragma once
// The message unit: queued logging, the executable's folder, and the two
// message-window calls. The windows belong to the GUI, which registers a
// handler; without one (unattended runs, tests) the message goes to the log.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

void WriteLogAsync(const std::string& AText, const std::string& LgName = "");

// The executable's folder with a trailing delimiter.
std::string GetExeDir();

// Byte-string forms of UTF-8 text; first is 1-based, a negative count means to the end.
std::string Utf8ToStr(const std::string& bytes, int first = 1, int count = -1);
std::string StrToUtf8(const std::string& text, int first = 1, int count = -1);

struct InfMessageHandler {
    std::function<void(const std::string& text, TMsgDlgType kind, uint32_t colour)> show;
    std::function<void(const std::string& text, const std::string& detail, TMsgDlgType kind)> showDetail;
};
// Registered by the GUI at start-up; an empty handler removes it.
void SetInfMessageHandler(InfMessageHandler handler);

void ShowInfMessage(const std::string& text, TMsgDlgType kind = TMsgDlgType::mtInformation, uint32_t colour = 0);
void ShowInfMessageDetail(const std::string& text, const std::string& detail,
                          TMsgDlgType kind = TMsgDlgType::mtWarning);

// The calling thread's stack as text, one frame per line joined by CR LF.
std::string GetCallStackText();
// The stack recorded for an exception; nothing records one here, so empty.
std::string GetExceptionCallStackText(const std::exception& e);
