/*
 * The request engines behind T_Http. DoRequest runs a request through numbered attempts, each on a
 * fresh THttpClient set up by PrepareLookedUpAttempt: attempt 1 asks TTovanCORU for a cached
 * address, attempt 3 for a fresh lookup, and the replacement found then holds for later attempts.
 * Each attempt's body streams into the response through a sink bounded by the answer limit, is
 * decoded by its Content-Encoding and is judged against PositiveCode. DoRequestSynapse is a plain
 * GET loop that follows 301/302 itself, counting redirect hops apart from failed attempts. Every
 * URL sent gets RandomParam appended through AddUrlParams.
 */
#include "framework/http/T_Http.h"

#include "framework/http/AnswerLimit.h"
#include "framework/http/CertificateRule.h"
#include "framework/http/HttpSettings.h"
#include "framework/http/TTovanCORU.h"
#include "framework/http/UrlParts.h"
#include "framework/http/ZlibCodec.h"
#include "framework/log/FuncsLog.h"
#include "framework/text/CaseFold.h"
#include "framework/text/TextUtils.h"

#include <algorithm>
#include <random>

namespace {

void LogIf(bool on, const std::string& line) {
    if (on)
        WriteLog(line);
}

// clear() drops the eof/fail flags left by earlier reads, seekg(0) rewinds reading, and seekp to
// the end makes later writes append instead of overwriting from the start.
void ReplaceContent(std::stringstream& stream, const std::string& bytes) {
    stream.str(bytes);
    stream.clear();
    stream.seekg(0);
    stream.seekp(0, std::ios::end);
}

} // namespace

std::string T_Http::AddUrlParams(const std::string& URL, const std::vector<std::string>& params) {
    std::string result = URL;
    if (!result.empty() && result.back() != '/') {
        const std::string rest = RemoveAllNoCase(RemoveAllNoCase(result, "http://"), "https://");
        if (rest.find('/') == std::string::npos)
            result += "/";
    }
    // The separator follows any "?" already present. For example, {"a=1","b=2"} on "h/x" gives
    // "h/x?a=1&b=2".
    for (const auto& p : params)
        result += (result.find('?') != std::string::npos ? "&" : "?") + p;
    return result;
}

THeaderLines T_Http::RewriteHostHeader(const THeaderLines& instanceLines, const THeaderLines& clientLines,
                                       std::string& replaceHost) {
    THeaderLines out = clientLines;
    replaceHost.clear();
    for (const auto& line : instanceLines) {
        // Any line containing "ReplaceHost" is consumed here and never sent; a later one
        // overwrites an earlier one, so the last wins.
        if (line.find("ReplaceHost") != std::string::npos) {
            replaceHost = text::GetPart(2, line, " ");
            continue;
        }
        // The search runs over out, which already holds the instance lines added so far, so
        // duplicates within instanceLines are dropped too.
        if (std::find(out.begin(), out.end(), line) == out.end())
            out.push_back(line);
    }
    return out;
}

std::string T_Http::RandomParam() {
    // The generator is seeded once per thread and is not shared between threads.
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> dist(0, 9999);
    return "rn=" + std::to_string(dist(gen));
}

std::string T_Http::PrepareAttempt(THttpClient& http, const std::string& currentUrl, const THeaderLines& lines) {
    std::string replaceHost;
    http.Headers = RewriteHostHeader(lines, {}, replaceHost);
    // The host address is reset because IntDownloadFile reuses one client across its GETs;
    // otherwise an earlier GET's address would stay in force.
    if (replaceHost.empty()) {
        http.SetHostAddress({}, 0, {});
        return currentUrl;
    }
    // After the lookup, the URL's host is the address. The client gets the name, the port and that
    // address, while the URL sent carries the name again.
    TUrlParts parts = TUrlParts::Parse(currentUrl);
    const std::string address = parts.Host;
    parts.Host = replaceHost;
    http.SetHostAddress(replaceHost, parts.EffectivePort(), address);
    return parts.Build();
}

std::string T_Http::PrepareLookedUpAttempt(THttpClient& http, const std::string& url, int attempt, THeaderLines lines,
                                           std::string& currentUrl, std::string& replaceHost) {
    // Attempt 1 is cache only and attempt 3 is a full lookup. On attempts 2 and 4 onward,
    // currentUrl and replaceHost keep whatever an earlier lookup left.
    if (attempt == 1 || attempt == 3)
        currentUrl = TTovanCORU::GetIPFromDNSName(url, replaceHost, attempt == 1);
    // lines is a copy, so the pseudo line never reaches the caller's headers.
    if (!replaceHost.empty())
        lines.push_back("ReplaceHost: " + replaceHost);
    return PrepareAttempt(http, currentUrl, lines);
}

void T_Http::InflateStream(std::stringstream& stream) {
    ReplaceContent(stream, ZlibInflate(stream.str(), AnswerLimit()));
}

void T_Http::GUnzipStream(std::stringstream& stream) {
    ReplaceContent(stream, GzipDecode(stream.str(), AnswerLimit()));
}

bool T_Http::CheckCertificate(STACK_OF(X509) * chain) {
    return CertChainAccepted(chain, HttpSettings().SubjectLabels);
}

TResponsePtr T_Http::DoRequest(T_Request& request, std::stringstream* AContentStream, int QtyRepeat) {
    TResponsePtr response = MakeResponse(AContentStream);
    const bool isPost = request.Request == "POST";
    std::string body;
    if (isPost) {
        // The body is built once, before the loop, so a stream is read only once and deflate
        // compression is done only once for all attempts.
        if (request.ContentStream != nullptr) {
            // The whole stream is sent; the caller's position is kept.
            std::istream& in = *request.ContentStream;
            const auto pos = in.tellg();
            body = text::StreamToAnsi(in);
            in.seekg(pos);
        } else if (text::Trim(request.Headers.Values("Content-Encoding")) == "deflate")
            body = ZlibCompress(request.Data);
        else
            body = request.Data;
    }

    const int attempts = AttemptsOf(QtyRepeat);
    std::string currentUrl = request.URL;
    for (int attempt = 1;; ++attempt) {
        // These defaults go into request.Headers itself and stay there after the call. Once added,
        // they are not added again on later attempts.
        if (request.Headers.Values("Cache-Control").empty())
            request.Headers.Add("Cache-Control: no-cache");
        if (isPost && request.Headers.Values("Content-Type").empty())
            request.Headers.Add("Content-Type: application/x-www-form-urlencoded");
        THttpClient http(request.Timeout);
        // request.URL is passed, not currentUrl, so each lookup starts from the host name.
        // request.FReplaceHost carries the replacement across attempts.
        const std::string wireUrl = PrepareLookedUpAttempt(http, request.URL, attempt, request.Headers.Lines(),
                                                           currentUrl, request.FReplaceHost);
        // A failed attempt's partial body is discarded before the next one writes.
        response->ResetContent();
        std::stringstream& out = response->ContentStream();
        // The bound is fresh for each attempt and counts bytes before they are written.
        TAnswerBound bound(AnswerLimit());
        const TBodySink sink = [&out, &bound](const char* data, size_t size) {
            bound.Add(size);
            out.write(data, static_cast<std::streamsize>(size));
        };

        LogIf(request.FlLog, "Посылаем запрос узнать строку " + currentUrl);
        bool answered = false;
        try {
            const std::string url = AddUrlParams(wireUrl, {RandomParam()});
            if (isPost)
                http.Post(url, body, sink);
            else
                http.Get(url, sink);
            answered = true;
            response->ErrorText.clear();
            LogIf(request.FlLog, "Получили ответ на этот запрос");
        } catch (const THttpAnswerTooLarge& e) {
            LogIf(request.FlLog, "Ошибка при получении этой строки " + std::string(e.what()));
            throw; // another attempt would only bring the same again
        } catch (const std::exception& e) {
            // ErrorText keeps the last failed attempt's text and is cleared once any answer comes.
            response->ErrorText = e.what();
            LogIf(request.FlLog, "Ошибка при получении этой строки " + std::string(e.what()));
        }

        bool success = false;
        if (answered) {
            response->StatusCode = http.ServerStatusCode();
            response->StatusText = http.ServerReasonPhrase();
            response->Headers = http.ResponseHeaders();
            // Rewinds for the caller when the body is not compressed; the decoders replace and
            // rewind the content themselves.
            out.seekg(0);
            const std::string encoding = response->Headers.Values("Content-Encoding");
            // These are substring tests, and gzip is checked first.
            if (encoding.find("gzip") != std::string::npos)
                GUnzipStream(out);
            else if (encoding.find("deflate") != std::string::npos)
                InflateStream(out);
            const auto& positive = request.PositiveCode;
            // An empty PositiveCode accepts only 200; {200, 204} would accept either of those
            // codes.
            success = positive.empty()
                          ? response->StatusCode == 200
                          : std::find(positive.begin(), positive.end(), response->StatusCode) != positive.end();
            if (!success)
                LogIf(request.FlLog, "Не получили эту строку");
        }
        // When attempts is 0 or less, the first attempt still runs and ends the loop. No pause
        // follows the last attempt.
        if (success || attempt >= attempts)
            break;
        HttpPause(kPauseMs);
    }
    return response;
}

std::string T_Http::DoRequestSynapse(const std::string& AURL, int ATimeout, const THeaderLines& AHeaders,
                                     TswLogKind ALogKind, int QtyRepeat) {
    const bool log = ALogKind == swWriteLog;
    const int attempts = AttemptsOf(QtyRepeat);
    const int maxHops = HttpSettings().MaxRedirects;
    TUrlParts origin = TUrlParts::Parse(AURL);
    // Without user info and path, origin.Build() gives the prefix that a relative Location is
    // joined to.
    origin.UserInfo.clear();
    origin.Rest.clear();
    const std::string originPrefix = origin.Build();

    std::string result;
    std::string currentUrl = AURL;
    int count = 0;
    int hops = 0;
    for (;;) {
        THttpClient http(ATimeout);
        THeaderList own;
        // The first line for each header name wins, and later lines with that name are dropped.
        for (const auto& line : AHeaders)
            if (own.Values(THeaderList::NameOf(line)).empty())
                own.Add(line);
        http.Headers = own.Lines();

        LogIf(log, "Посылаем запрос узнать строку " + currentUrl);
        std::string body;
        std::string lastError;
        int status = 0;
        TAnswerBound bound(AnswerLimit());
        try {
            http.Get(AddUrlParams(currentUrl, {RandomParam()}), [&body, &bound](const char* data, size_t size) {
                bound.Add(size);
                body.append(data, size);
            });
            status = http.ServerStatusCode();
            LogIf(log, "Получили ответ на этот запрос");
        } catch (const THttpAnswerTooLarge& e) {
            WriteLog("Не получили эту строку: " + currentUrl + " : " + e.what());
            // An oversized answer ends the call at once and is logged even when logging is off.
            return {};
        } catch (const std::exception& e) {
            lastError = e.what();
            LogIf(log, "Ошибка при получении этой строки " + http.ServerReasonPhrase() + ", " + lastError);
        }

        bool redirected = false;
        if (status == 301 || status == 302) {
            const std::string location = text::Trim(http.ResponseHeaders().Values("Location"));
            // Any Location containing "404" counts as a missing page.
            const bool missing = location.find("404") != std::string::npos;
            // As in the client: a request begun over TLS never goes on in plain HTTP.
            const bool downgrade = origin.IsHttps() && location.find("://") != std::string::npos &&
                                   !TUrlParts::Parse(location).IsHttps();
            // Short-circuiting means hops grows only for a redirect that is neither missing nor a
            // downgrade. With MaxRedirects 3, the fourth such redirect fails.
            if (missing || downgrade || ++hops > maxHops) {
                WriteLog("Не получили эту строку: " + currentUrl + " : " + location + " " + std::to_string(status) +
                         ", " + http.ServerReasonPhrase() + ", " + lastError);
                return {};
            }
            // The number of failed attempts so far goes onto the new URL.
            currentUrl = location + "&cnt=" + std::to_string(count);
            if (currentUrl.find("http://") == std::string::npos && currentUrl.find("https://") == std::string::npos)
                currentUrl = originPrefix + currentUrl;
            redirected = true;
        } else if (status == 200) {
            result = text::Trim(body);
            break;
        } else {
            LogIf(log, "Не получили эту строку");
        }
        // A redirect never uses up an attempt, since only hops bounds redirects. A transport error
        // has status 0, reaches the else branch and counts as a failed attempt.
        if (!redirected && ++count >= attempts)
            break;
        HttpPause(kPauseMs);
    }
    return result;
}

std::string GetFileNameFromURL(const std::string& URL) {
    const auto slash = URL.rfind('/');
    return slash == std::string::npos ? URL : URL.substr(slash + 1);
}
