/*
 * Sends the program's message windows to a handler that the GUI registers, or to the synchronous
 * log when there is none; the other calls pass straight on to the log queue, the program folder
 * and the UTF-8 helpers. The handler lives in one mutex-guarded global. Each message call copies
 * it under the lock and calls the copy after the lock is released, so a handler may register
 * another handler without blocking.
 */
#include "framework/log/FuncsMsg.h"

#include "framework/log/FuncsLog.h"
#include "framework/log/ThreadLog.h"
#include "framework/text/TextUtils.h"

#include <execinfo.h>
#include <mutex>

namespace {
std::mutex g_handlerMutex;
InfMessageHandler g_handler;

InfMessageHandler CurrentHandler() {
    std::lock_guard lock(g_handlerMutex);
    return g_handler;
}
} // namespace

void WriteLogAsync(const std::string& AText, const std::string& LgName) { AddLogLine(AText, LgName); }

std::string GetExeDir() { return GetProgramDir(); }

std::string Utf8ToStr(const std::string& bytes, int first, int count) {
    return text::Utf8BytesToStr(bytes, first, count);
}

std::string StrToUtf8(const std::string& text, int first, int count) {
    return text::StrToUtf8Bytes(text, first, count);
}

void SetInfMessageHandler(InfMessageHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void ShowInfMessage(const std::string& text, TMsgDlgType kind, uint32_t colour) {
    // A text reporting a database FOREIGN KEY violation is shown as a fixed message with the raw
    // text as its detail, at the detail call's default kind; the colour is dropped.
    if (text.find("Violation of FOREIGN KEY constraint") != std::string::npos) {
        ShowInfMessageDetail("Выбранный элемент используется и удалить его нельзя.", text);
        return;
    }
    const InfMessageHandler h = CurrentHandler();
    if (h.show)
        h.show(text, kind, colour);
    else
        WriteLog("Info: ShowInfMessage: " + text);
}

void ShowInfMessageDetail(const std::string& text, const std::string& detail, TMsgDlgType kind) {
    std::string shown = text;
    // Each "<br>" becomes "\n\r", and the search resumes just past the two inserted characters, so
    // "a<br>b<br>" gives "a\n\rb\n\r".
    for (auto i = shown.find("<br>"); i != std::string::npos; i = shown.find("<br>", i + 2))
        shown.replace(i, 4, "\n\r");
    const InfMessageHandler h = CurrentHandler();
    if (h.showDetail)
        h.showDetail(shown, detail, kind);
    else
        WriteLog("Info: ShowInfMessageDetail: " + shown + " | " + detail);
}

std::string GetCallStackText() {
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, n);
    std::string out;
    for (int i = 1; symbols != nullptr && i < n; ++i) { // frame 0 is this function
        if (!out.empty())
            out += "\r\n";
        out += symbols[i];
    }
    ::free(symbols);
    return out;
}

std::string GetExceptionCallStackText(const std::exception&) { return {}; }
