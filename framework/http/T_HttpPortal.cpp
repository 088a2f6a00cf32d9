// Tasks and messages for the maker's internal portal: a task through its task
// service (GET with the texts in the query), a message by POST to a URL the
// caller names. Both try again a few times and report in the log.
#include "framework/http/T_Http.h"

#include "framework/http/AnswerLimit.h"
#include "framework/http/HttpSettings.h"
#include "framework/http/MakerServers.h"
#include "framework/log/FuncsLog.h"
#include "framework/text/CodePage.h"
#include "framework/text/TextUtils.h"
#include "framework/text/Escape.h"

namespace {

constexpr int kTaskAttempts = 6;
constexpr int kTaskTimeoutMs = 30000;
constexpr int kMessageAttempts = 5;
constexpr int kMessageTimeoutMs = 10000;

std::string Encoded(const std::string& s) { return text::URLEncode(s, false); }

std::string ReplaceAll(std::string s, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement is never scanned again:
    // "\r\n\r\n" becomes two "<br />" in two steps.
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
    return s;
}

// The body of one answer, bounded as every answer kept in memory.
TBodySink BoundedInto(std::string& body, TAnswerBound& bound) {
    // The bound sees each chunk's size before its bytes are appended to the body.
    return [&body, &bound](const char* data, size_t size) {
        bound.Add(size);
        body.append(data, size);
    };
}

} // namespace

std::string T_Http::MakeTaskInBitrix(const std::string& cfTitle, const std::string& cfDescription,
                                     const std::string& cfDescription_bbcode, const std::string& to_chat_id) {
    // Only Windows line breaks ("\r\n") become "<br />"; a bare "\n" stays as it is.
    const std::string bbcode = ReplaceAll(cfDescription_bbcode, "\r\n", "<br />");
    // Every value in the query string goes through Encoded, so the title and both descriptions are
    // encoded the same way.
    std::string url = HttpSettings().PortalUrl + maker::kPortalTasks + "?title=" + Encoded(cfTitle) +
                      "&description_bbcode=" + Encoded(bbcode) + "&description=" + Encoded(cfDescription);
    // The chat id goes into the query only when it is given.
    if (!to_chat_id.empty())
        url += "&to_chat_id=" + Encoded(to_chat_id);

    std::string result;
    // The loop ends at the first non-empty result or after six attempts.
    for (int attempt = 1; attempt <= kTaskAttempts && result.empty(); ++attempt) {
        // The pause comes only between attempts, never before the first.
        if (attempt > 1)
            HttpPause(kPauseMs);
        THttpClient http(kTaskTimeoutMs);
        WriteLog("Посылаем запрос " + url);
        std::string body;
        // Each attempt gets a fresh bound, so bytes from a failed attempt do not count against the
        // next.
        TAnswerBound bound(AnswerLimit());
        try {
            http.Get(url, BoundedInto(body, bound));
        } catch (const std::exception&) {
            WriteLog("Error: T_Http.MakeTaskInBitrix: Будем повторно делать запрос");
            continue;
        }
        // The body is decoded from the ANSI code page and then trimmed. A non-200 status is logged
        // and leaves the result empty, so the next attempt follows.
        if (http.ServerStatusCode() == 200)
            result = text::Trim(text::Decode(body, text::AnsiCodePage())); // an empty answer is tried again
        else
            WriteLog("Error: T_Http.MakeTaskInBitrix: Ошибка выполнения скрипта add_task_agent_inactive.php; "
                     "ResultCode=" +
                     std::to_string(http.ServerStatusCode()));
    }
    // This is empty when none of the six attempts gave a non-blank 200 answer.
    return result;
}

bool T_Http::SendInBitrix(const std::string& url, const std::string& s) {
    // This keeps only the text of the last exception.
    std::string failure;
    for (int attempt = 1; attempt <= kMessageAttempts; ++attempt) {
        THttpClient http(kMessageTimeoutMs);
        std::string body;
        TAnswerBound bound(AnswerLimit());
        try {
            http.Post(url, s, BoundedInto(body, bound));
        } catch (const THttpError& e) {
            // An HTTP error carries its OS error code; any other exception is reported with 0.
            failure = "Отправка в Б24 на адрес " + url + " прошла неудачно: " + std::to_string(e.OsError()) + "-" +
                      e.what();
            continue;
        } catch (const std::exception& e) {
            failure = "Отправка в Б24 на адрес " + url + " прошла неудачно: 0-" + e.what();
            continue;
        }
        // Only "success" after trimming counts. Any other answer is logged with its control
        // characters escaped, and the next attempt follows.
        if (text::Trim(body) == "success") {
            WriteLog("Отправка в Б24 прошла успешно");
            return true;
        }
        WriteLog(text::EscapeControls(body));
    }
    WriteLog(failure);
    return false;
}
