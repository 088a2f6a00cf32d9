// The simpler transfers and checks: a download with a loading frame, fetching
// a missing or too small file, and whether an address or a media file
// answers. Files go through a temporary file of their own and are put in
// place only when the answer is the file, so a broken transfer or an error
// page never takes a file's name.
#include "framework/http/T_Http.h"

#include "framework/http/DownloadPart.h"
#include "framework/http/DownloadWorker.h"
#include "framework/http/HttpSettings.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/FileUtils.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/CodePage.h"
#include "framework/text/TextUtils.h"

#include <stdexcept>

namespace {

constexpr int kPumpMs = 100;
constexpr int kSimpleTimeoutMs = 10000;
constexpr int kMediaTimeoutMs = 10000;

std::string BoolText(bool b) { return b ? "True" : "False"; }

struct Fetched {
    bool completed = false;
    int status = 0;
    bool placed = false;
    // The exchange completed and a file that came (status 200) is in place.
    bool Done() const { return completed && (status != 200 || placed); }
};

// One GET of url into target through a temporary file; the answer takes the
// target's name only with status 200. A failure to put it there is logged.
Fetched FetchInto(const std::string& url, const std::string& target, const char* who) {
    Fetched r;
    try {
        THttpClient http(kSimpleTimeoutMs);
        TDownloadPart part(target);
        http.Get(url, [&part](const char* data, size_t size) { part.Write(data, size); });
        r.completed = true;
        r.status = http.ServerStatusCode();
        std::error_code ec;
        if (r.status == 200) {
            r.placed = part.PlaceAs(target, ec);
            if (!r.placed)
                WriteLog(std::string("Error: T_Http.") + who + ": " + target + ": " + platform::SystemErrorLogText(ec));
        }
    } catch (const THttpError&) {
        // the exchange did not complete: reported by the caller's line
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_Http.") + who + ": " + target + ": " + e.what());
    }
    return r;
}

// Thrown by a sink that needs no body: the status is known by then.
struct BodyNotNeeded {};

struct VokState : TTransferJob {
    std::string cfFileURL;
    std::string cfFileName;
};

void VokWorker(VokState& st) {
    const std::string& target = st.cfFileName;
    if (!fileutils::CanOpenWrite(target)) {
        st.MsgError = "Файл не закачался: файл " + target + " занят или недоступен для записи";
        return;
    }
    if (st.frame)
        st.frame->Create("Загрузка " + T_FileName::ExtractFileNameExt(target));
    const THttpSettings settings = HttpSettings();
    THttpClient http(settings.DownloadTimeoutMs);
    http.MaxRedirects = settings.MaxRedirects;
    TDownloadPart part(target);
    std::string error;
    const std::string url = text::URLEncode(text::Encode(st.cfFileURL, text::AnsiCodePage()), true);
    const bool completed = T_Http::IntDownloadFile(http, url, part, st.frame ? st.frame->Progress() : nullptr, error);
    const int code = http.ServerStatusCode();
    std::error_code ec;
    if (st.frame && st.frame->Cancelled()) {
        st.MsgError = DownloadCancelledText(target);
    } else if (!completed) {
        st.MsgError = "Файл не закачался " + error;
    } else if (code < 200 || code > 299) { // an error page is no file
        st.MsgError = "Файл не закачался: сервер ответил " + std::to_string(code) + " " + http.ServerReasonPhrase();
    } else if (!part.PlaceAs(target, ec)) {
        WriteLog("Error: T_Http.DownloadFileFromVok: " + target + ": " + ec.message());
        st.MsgError = "Файл не закачался: " + target + ": " + platform::SystemErrorText(ec);
    } else {
        st.IsSuccess = true;
    }
}

} // namespace

bool T_Http::DownloadFileFromVok(const std::string& cfFileURL, const std::string& cfFileName,
                                 IDownloadFrameHost* rfFrm, IMainThread* AMainThread) {
    auto st = std::make_shared<VokState>();
    st->cfFileURL = cfFileURL;
    st->cfFileName = cfFileName;
    st->frame = TDownloadFrame::Make(rfFrm, AMainThread);
    RunTransferJob(
        *st, [st] { VokWorker(*st); }, [](const std::string& why) { return "Файл не закачался " + why; },
        "DownloadFileFromVok", true, kPumpMs, AMainThread);
    if (!st->IsSuccess)
        throw std::runtime_error(st->MsgError);
    return true;
}

bool T_Http::NeedWebFile(const std::string& FileName, const std::string& WebPath, int64_t IncorrectFileSize) {
    const std::string local = GetProgramDir() + FileName;
    if (T_File::FileExists(local)) {
        if (T_File::FileSize(local) > IncorrectFileSize)
            return false;
        T_File::FileDelete(local);
    }
    const Fetched r = FetchInto(WebPath + FileName, local, "NeedWebFile");
    if (r.status != 200)
        WriteLog("Не удалось скачать " + FileName + ". Result=" + BoolText(r.completed) +
                 "; ResultCode=" + std::to_string(r.status));
    return r.Done();
}

bool T_Http::NeedWebFileSimple(const std::string& FileName, const std::string& WebUrl) {
    const Fetched r = FetchInto(WebUrl, T_FileName::Expand(FileName), "NeedWebFileSimple");
    if (r.status != 200)
        WriteLog("Не удалось скачать " + FileName + ", по ссылкен " + WebUrl + ". Result=" + BoolText(r.completed) +
                 "; ResultCode=" + std::to_string(r.status));
    return r.Done();
}

bool T_Http::CheckMediaFile(const std::string& AURL) {
    try {
        THttpClient http(kMediaTimeoutMs);
        http.Head(AURL);
        return http.ServerStatusCode() != 404;
    } catch (const std::exception&) {
        return false;
    }
}

bool T_Http::IsWebsiteAccessible(const std::string& AURL, int ATimeout, const THeaderLines& AHeaders,
                                 TswLogKind ALogKind, int AAttemptsMax) {
    const bool log = ALogKind == swWriteLog;
    THeaderLines lines{"Cache-Control: no-cache"};
    lines.insert(lines.end(), AHeaders.begin(), AHeaders.end());
    bool accessible = false;
    for (int count = 0;;) {
        THttpClient http(ATimeout);
        const std::string url = PrepareAttempt(http, AURL, lines);
        if (log)
            WriteLog("Посылаем запрос проверки доступности на адрес " + AURL);
        bool answered = false;
        try {
            try {
                http.Get(AddUrlParams(url, {RandomParam()}), [](const char*, size_t) { throw BodyNotNeeded(); });
            } catch (const BodyNotNeeded&) {
            }
            answered = true;
            if (log)
                WriteLog("Получили ответ на этот запрос");
        } catch (const std::exception& e) {
            if (log)
                WriteLog("Ошибка при получении этой строки " + std::string(e.what()));
        }
        const int code = http.ServerStatusCode();
        accessible = answered && (code == 200 || (code >= 301 && code <= 309) || code == 403);
        if (answered && !accessible && log)
            WriteLog("Не получили эту строку");
        if (++count > AAttemptsMax || accessible)
            break;
        HttpPause(kPauseMs);
    }
    return accessible;
}
