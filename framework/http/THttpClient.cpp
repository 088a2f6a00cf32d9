/*
 * Runs each Get, Post or Head as one libcurl easy transfer, built afresh from a settings snapshot
 * and the object's time-out, headers, host mapping and progress hook. The last answer's status,
 * reason and headers are then copied into the object. The C callbacks share a CallState with
 * Perform. An exception from the sink or the hook is caught there, stops the transfer and is
 * rethrown once curl_easy_perform returns, so none crosses libcurl's frames.
 */
#include "framework/http/THttpClient.h"

#include "framework/http/CertificateRule.h"
#include "framework/http/CurlErrorText.h"
#include "framework/http/HttpSettings.h"
#include "framework/http/UrlParts.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/SigPipe.h"
#include "framework/text/Escape.h"

#include <curl/curl.h>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// curl_global_init must run once before any handle; call_once makes the first constructor do it
// even when threads race.
void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// curl_slist_append returns the list's head, which is the same pointer once the list is not empty,
// and null with the old list untouched on failure. Releasing before reset keeps reset from freeing
// that same head.
void Append(ListPtr& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr)
        throw std::bad_alloc();
    list.release();
    list.reset(grown);
}

std::string WithoutLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// What the callbacks of one call share with it.
struct CallState {
    const TBodySink* sink = nullptr;
    const THttpSizeKnown* progress = nullptr;
    std::exception_ptr sinkError;
    bool cancelled = false;
    int statusCode = 0;
    std::string reason;
    THeaderList headers;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* st = static_cast<CallState*>(user);
    const std::string line = WithoutLineEnd(std::string(data, size * count));
    // "HTTP/1.1 301 Moved Permanently" gives code 301 and reason "Moved Permanently". "HTTP/2 200"
    // has no second blank, so the code runs to the line's end and the reason stays empty. A code
    // that is no number becomes 0.
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or an interim 100): its own status and headers.
        st->headers.Clear();
        st->reason.clear();
        const auto sp1 = line.find(' ');
        const auto sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
        if (sp1 != std::string::npos) {
            try {
                st->statusCode = std::stoi(line.substr(sp1 + 1, sp2 == std::string::npos ? sp2 : sp2 - sp1 - 1));
            } catch (const std::exception&) {
                st->statusCode = 0;
            }
            if (sp2 != std::string::npos)
                st->reason = line.substr(sp2 + 1);
        }
    } else if (!line.empty()) {
        st->headers.Add(line);
    }
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* st = static_cast<CallState*>(user);
    try {
        (*st->sink)(data, size * count);
    } catch (...) {
        st->sinkError = std::current_exception();
        // A 0 makes libcurl abort with a write error; Perform then rethrows the sink's own
        // exception instead.
        return 0;
    }
    return size * count;
}

// The first two numbers are the download's total and progress. A nonzero return aborts the
// transfer; cancelled is kept so Perform can tell a cancel from a failure.
int OnTransferProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* st = static_cast<CallState*>(user);
    bool cancel = false;
    try {
        (*st->progress)(static_cast<int64_t>(total), static_cast<int64_t>(now), cancel);
    } catch (...) {
        st->sinkError = std::current_exception();
        return 1;
    }
    st->cancelled = cancel;
    return cancel ? 1 : 0;
}

// Runs for each TLS context libcurl sets up and adds the certificate rule with the subject labels.
// The labels point into Perform's settings snapshot, which outlives the handle.
CURLcode OnSslContext(CURL*, void* sslctx, void* labels) {
    InstallCertificateRule(static_cast<SSL_CTX*>(sslctx), static_cast<const std::vector<std::string>*>(labels));
    return CURLE_OK;
}

bool EntryIsFor(const std::string& entry, const std::string& hostPort) {
    return entry.size() > hostPort.size() && entry.compare(0, hostPort.size(), hostPort) == 0 &&
           entry[hostPort.size()] == ':';
}

// Bytes a URL may not carry as they are (blanks, controls, 8-bit text) are
// percent-encoded at the wire; everything else is sent as the caller wrote it.
std::string WireUrl(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        // A blank becomes "%20" and byte 0xD0 becomes "%D0". '%' itself passes, so a URL the
        // caller already encoded is not encoded twice.
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

// libcurl's own words of a failure, for the log: its text of the code and
// what its error buffer adds (names and addresses from outside: escaped).
void LogCurlFailure(CURLcode rc, const char* errorText) {
    std::string line = curl_easy_strerror(rc);
    if (errorText != nullptr && errorText[0] != '\0')
        line += ": " + std::string(errorText);
    WriteLog("Warning: THttpClient: " + text::EscapeControls(line));
}

// Every option that libcurl refuses is logged and ends the call as THttpError carrying libcurl's
// code, rather than running with the option missing.
template <typename T>
void SetOpt(CURL* h, CURLoption option, T value) {
    const CURLcode rc = curl_easy_setopt(h, option, value);
    if (rc != CURLE_OK) {
        LogCurlFailure(rc, nullptr);
        throw THttpError("не удалось настроить соединение (код libcurl " + std::to_string(static_cast<int>(rc)) + ")",
                         0, rc);
    }
}

// The peer named in the user's error text: the URL's host and effective port, and the proxy as
// "host:port" when one is named.
TCurlPeer PeerOf(const std::string& url, const THttpSettings& settings) {
    const TUrlParts parts = TUrlParts::Parse(url);
    TCurlPeer peer{parts.Host, parts.EffectivePort(), {}};
    if (!settings.ProxyHost.empty())
        peer.proxy = settings.ProxyHost + (settings.ProxyPort.empty() ? "" : ":" + settings.ProxyPort);
    return peer;
}

} // namespace

THttpClient::THttpClient(int socketTimeoutMs) : timeoutMs_(socketTimeoutMs) { GlobalInitOnce(); }

void THttpClient::SetHostAddress(const std::string& host, int port, const std::string& address) {
    resolveHost_ = host;
    resolvePort_ = port;
    resolveAddress_ = address;
}

void THttpClient::Get(const std::string& url, const TBodySink& sink) { Perform(Method::Get, url, nullptr, sink); }

void THttpClient::Post(const std::string& url, const std::string& body, const TBodySink& sink) {
    Perform(Method::Post, url, &body, sink);
}

void THttpClient::Head(const std::string& url) {
    Perform(Method::Head, url, nullptr, [](const char*, size_t) {});
}

void THttpClient::Perform(Method method, const std::string& url, const std::string* body, const TBodySink& sink) {
    // One snapshot serves the whole call. CaFile and SubjectLabels reach libcurl as pointers into
    // it, and a change of settings during the transfer does not reach it.
    const THttpSettings settings = HttpSettings();
    // Cleared first, so a call that throws early leaves no status from the call before.
    statusCode_ = 0;
    reason_.clear();
    headers_.Clear();

    CallState st;
    st.sink = &sink;
    st.progress = OnProgress ? &OnProgress : nullptr;
    char errorText[CURL_ERROR_SIZE] = {0};

    ListPtr headerList;
    for (const auto& line : Headers)
        Append(headerList, line);
    Append(headerList, "Expect:"); // no 100-continue round trip before a body

    ListPtr resolveList;
    const std::string replaced = resolveHost_.empty() ? std::string() : resolveHost_ + ":" + std::to_string(resolvePort_);
    for (const auto& entry : settings.HostsOverride)
        if (replaced.empty() || !EntryIsFor(entry, replaced))
            Append(resolveList, entry);
    if (!replaced.empty())
        Append(resolveList, ResolveEntry(resolveHost_, resolvePort_, resolveAddress_));

    // The handle dies before the lists and the labels it points to.
    EasyPtr easy(curl_easy_init());
    if (!easy)
        throw THttpError("не удалось начать соединение: недостаточно памяти");
    CURL* h = easy.get();
    const std::string wire = WireUrl(url);
    SetOpt(h, CURLOPT_URL, wire.c_str());
    SetOpt(h, CURLOPT_NOSIGNAL, 1L);
    SetOpt(h, CURLOPT_ERRORBUFFER, errorText);
    SetOpt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // What began over verified TLS is never redirected to plain HTTP: the
    // file would then travel unprotected, with only a CRC-32 to check it.
    SetOpt(h, CURLOPT_REDIR_PROTOCOLS_STR, TUrlParts::Parse(wire).IsHttps() ? "https" : "http,https");
    SetOpt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Per-operation time-outs: connecting, and at least one byte per interval.
    SetOpt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs_));
    SetOpt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The time-out in whole seconds, rounded up, at least 1: 5000 ms gives 5 s, 1500 ms gives 2 s,
    // 0 gives 1 s. A transfer slower than one byte per second for that long is cut.
    SetOpt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, (timeoutMs_ + 999) / 1000)));
    // With MaxRedirects 0 nothing is followed, so a 3xx comes back as the answer.
    SetOpt(h, CURLOPT_FOLLOWLOCATION, MaxRedirects > 0 ? 1L : 0L);
    SetOpt(h, CURLOPT_MAXREDIRS, static_cast<long>(MaxRedirects));
    SetOpt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOpt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.CaFile.empty())
        SetOpt(h, CURLOPT_CAINFO, settings.CaFile.c_str());
    SetOpt(h, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
    SetOpt(h, CURLOPT_SSL_CTX_DATA, const_cast<std::vector<std::string>*>(&settings.SubjectLabels));
    if (settings.UseProxy || !settings.ProxyHost.empty()) {
        SetOpt(h, CURLOPT_PROXY, settings.ProxyHost.c_str());
        try {
            SetOpt(h, CURLOPT_PROXYPORT, static_cast<long>(std::stoi(settings.ProxyPort)));
        } catch (const std::logic_error&) {
            // a port that is no number is left to the library's default
        }
        SetOpt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        SetOpt(h, CURLOPT_PROXYUSERNAME, settings.ProxyUser.c_str());
        SetOpt(h, CURLOPT_PROXYPASSWORD, settings.ProxyPassword.c_str());
    } else {
        SetOpt(h, CURLOPT_PROXY, ""); // also ignores the proxy variables of the environment
    }
    if (resolveList)
        SetOpt(h, CURLOPT_RESOLVE, resolveList.get());
    SetOpt(h, CURLOPT_HTTPHEADER, headerList.get());
    SetOpt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    SetOpt(h, CURLOPT_HEADERDATA, &st);
    SetOpt(h, CURLOPT_WRITEFUNCTION, OnBody);
    SetOpt(h, CURLOPT_WRITEDATA, &st);
    if (st.progress) {
        SetOpt(h, CURLOPT_NOPROGRESS, 0L);
        SetOpt(h, CURLOPT_XFERINFOFUNCTION, OnTransferProgress);
        SetOpt(h, CURLOPT_XFERINFODATA, &st);
    }
    if (method == Method::Head)
        SetOpt(h, CURLOPT_NOBODY, 1L);
    if (body) {
        SetOpt(h, CURLOPT_POST, 1L);
        // POSTFIELDS points at the caller's string without copying it, so the body must live
        // through the call. The explicit size lets the body be empty or hold zero bytes.
        SetOpt(h, CURLOPT_POSTFIELDS, body->data());
        SetOpt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }

    CURLcode rc;
    {
        platform::SigPipeGuard noSigPipe;
        rc = curl_easy_perform(h);
    }
    // Copied before any throw, so a caller can read the status and headers of an answer whose sink
    // failed.
    statusCode_ = st.statusCode;
    reason_ = st.reason;
    headers_ = st.headers;
    if (st.sinkError)
        std::rethrow_exception(st.sinkError);
    if (st.cancelled)
        throw THttpCancelled("передача отменена");
    if (rc != CURLE_OK) {
        long osError = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osError);
        LogCurlFailure(rc, errorText);
        throw THttpError(CurlErrorText(rc, static_cast<int>(osError), PeerOf(wire, settings)),
                         static_cast<int>(osError), rc);
    }
}
